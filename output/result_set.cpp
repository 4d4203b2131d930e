#include "output/result_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "output/end_signals.h"
#include "output/output_lock.h"
#include "output/replace_target.h"

namespace kintrace {
namespace {

namespace fs = std::filesystem;

// Inside a staging folder: present once every file of the set is there and the renames may begin;
// it names the files to move, one a line, in the order they are moved.
constexpr const char* kCompleteMark = ".complete";
// Inside a staging folder: the prefix of the second name given to a file about to be replaced.
const std::string kReplacedPrefix = ".replaced-";
// Inside a staging folder: a folder for the run's own temporary work, never put in place.
constexpr const char* kScratchName = ".scratch";
// Attempts at an unused staging name; a clash is already unlikely with 64 random bits.
constexpr int kStagingNameAttempts = 16;
// A complete mark naming every result file takes a few hundred bytes; a longer one is not ours.
constexpr std::size_t kLongestCompleteMark = 4096;
// Result files that earlier versions wrote through temporary files directly in the output folder.
constexpr std::array<const char*, 3> kEarlierTemporaryFiles = {
    coexpressionFileName, networkMatrixFileName, networkGraphFileName};

std::string reason(int systemError) {
  return std::error_code(systemError, std::generic_category()).message();
}

bool isStagingName(std::string_view name) {
  const std::string_view prefix = stagingFolderPrefix;
  if (name.size() != prefix.size() + 16 || !name.starts_with(prefix)) return false;
  return name.substr(prefix.size()).find_first_not_of("0123456789abcdef") ==
         std::string_view::npos;
}

bool isEarlierTemporaryFile(std::string_view name) {
  for (const char* fileName : kEarlierTemporaryFiles) {
    if (detail::isTemporaryNameFor(name, fileName)) return true;
  }
  return false;
}

// The run record, written into the staging folder beside the result files (it describes them, so
// it is not in their list) and put in place with them.
constexpr std::string_view kRunRecordName = "run.json";

// The names a run writes into its staging folder: the result files and the run record.
bool isSetName(std::string_view name) {
  return name == kRunRecordName ||
         std::any_of(std::begin(resultFileNames), std::end(resultFileNames),
                     [&](const char* setName) { return name == setName; });
}

bool isTemporaryOfASetFile(std::string_view name) {
  return detail::isTemporaryNameFor(name, kRunRecordName) ||
         std::any_of(std::begin(resultFileNames), std::end(resultFileNames),
                     [&](const char* setName) { return detail::isTemporaryNameFor(name, setName); });
}

// The kind of the entry itself (a link is reported as a link, not as what it points to).
fs::file_type entryType(const fs::path& path) {
  std::error_code ignored;
  return fs::symlink_status(path, ignored).type();
}

// The set's files among `present`, in the order a commit moves them: the log last, so that a new
// Kentrace.log stands only beside a complete new set.
std::vector<std::string> inMoveOrder(const std::set<std::string>& present) {
  std::vector<std::string> order;
  for (const char* name : resultFileNames) {
    if (std::string_view(name) != runLogFileName && present.contains(name)) order.push_back(name);
  }
  if (present.contains(std::string(kRunRecordName))) order.emplace_back(kRunRecordName);
  if (present.contains(runLogFileName)) order.push_back(runLogFileName);
  return order;
}

// Opens the folder `folder` (never through a link) and takes its flock without waiting. Returns
// the descriptor, or -1 with errno set (EWOULDBLOCK: another process holds it).
int lockFolder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return -1;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    ::close(descriptor);
    errno = lockError;
    return -1;
  }
  return descriptor;
}

// What may stand at `target` before a set file takes its place: nothing, or a plain file or link
// of the running user. `exists` tells whether there was something.
WriteStatus checkSetTarget(const fs::path& target, bool& exists) {
  struct stat entry {};
  exists = ::lstat(target.c_str(), &entry) == 0;
  if (!exists) return WriteStatus::success();
  if (WriteStatus replaceable = checkReplaceable(target); !replaceable.ok) return replaceable;
  if (entry.st_uid != ::geteuid()) {
    return WriteStatus::failure("cannot replace " + target.string() +
                                ": it belongs to another user (uid " +
                                std::to_string(entry.st_uid) +
                                "), whose file this run does not replace; remove it or choose "
                                "another folder");
  }
  return WriteStatus::success();
}

// The complete mark's names, or why they are not a mark of ours.
std::string readCompleteMark(const fs::path& mark, std::vector<std::string>& names) {
  const int descriptor = ::open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return "its complete mark cannot be read: " + reason(errno);
  std::string text(kLongestCompleteMark + 1, '\0');
  const ssize_t length = ::read(descriptor, text.data(), text.size());
  ::close(descriptor);
  if (length < 0) return "its complete mark cannot be read: " + reason(errno);
  if (static_cast<std::size_t>(length) > kLongestCompleteMark) return "its complete mark is too long";
  text.resize(static_cast<std::size_t>(length));
  if (text.empty() || !text.ends_with('\n')) return "its complete mark names no files";
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    std::string name = text.substr(start, end - start);
    if (!isSetName(name) || std::find(names.begin(), names.end(), name) != names.end()) {
      return "its complete mark names \"" + name + "\", which is not a result file";
    }
    names.push_back(std::move(name));
    start = end + 1;
  }
  return {};
}

// A staging-named folder as the checks of result_set.h see it.
struct StagingFolder {
  bool complete = false;
  std::vector<std::string> toMove;  // complete: the set files still in the folder, in mark order
};

// Why the folder at `folder` is not a staging folder that a run of this user made; empty when it
// is one, and then `found` describes it.
std::string whyNotOurs(const fs::path& folder, StagingFolder& found) {
  struct stat entry {};
  if (::lstat(folder.c_str(), &entry) != 0) return reason(errno);
  if (!S_ISDIR(entry.st_mode)) return "it is not a folder";
  if (entry.st_uid != ::geteuid()) {
    return "it belongs to another user (uid " + std::to_string(entry.st_uid) + ")";
  }
  if ((entry.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.st_mode & 07777));
    return std::string("its mode is ") + mode + ", not the 0700 a run gives it";
  }
  std::set<std::string> setFiles;
  bool marked = false;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const fs::file_type type = entryType(it->path());
    const bool plain = type == fs::file_type::regular;
    if (name == kCompleteMark && plain) {
      marked = true;
    } else if (name == kScratchName && type == fs::file_type::directory) {
      // the scratch folder of a killed run's leave-one-out runs
    } else if (isSetName(name) && plain) {
      setFiles.insert(name);
    } else if (name.starts_with(kReplacedPrefix) &&
               isSetName(std::string_view(name).substr(kReplacedPrefix.size())) &&
               (plain || type == fs::file_type::symlink)) {
      // a second name of a file that a commit replaced
    } else if (!(isTemporaryOfASetFile(name) && plain)) {
      return "it holds \"" + name + "\", which no run writes there";
    }
  }
  if (error) return "it cannot be read: " + error.message();
  if (!marked) return {};
  std::vector<std::string> named;
  if (std::string why = readCompleteMark(folder / kCompleteMark, named); !why.empty()) return why;
  for (const std::string& name : setFiles) {
    if (std::find(named.begin(), named.end(), name) == named.end()) {
      return "its complete mark does not name " + name + ", which it holds";
    }
  }
  found.complete = true;
  for (const std::string& name : named) {
    if (setFiles.contains(name)) found.toMove.push_back(name);
  }
  return {};
}

// Finishes the renames of a run that was killed while it made them: moves `names` from `staging`
// into `directory` and removes a failed run's log there. Stops at the first failure.
WriteStatus finishInterruptedCommit(SetFileSystem& files, const fs::path& directory,
                                    const fs::path& staging,
                                    const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    bool exists = false;
    if (WriteStatus target = checkSetTarget(directory / name, exists); !target.ok) return target;
  }
  const EndSignalsHeld held;
  for (const std::string& name : names) {
    if (const int error = files.rename(staging / name, directory / name); error != 0) {
      return WriteStatus::failure("cannot replace " + (directory / name).string() + ": " +
                                  reason(error));
    }
  }
  if (const int error = files.unlink(directory / failedRunLogFileName);
      error != 0 && error != ENOENT && error != EISDIR) {  // a folder of that name is not ours
    return WriteStatus::failure("cannot remove " + (directory / failedRunLogFileName).string() +
                                ": " + reason(error));
  }
  return WriteStatus::success();
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "none" : text;
}

}  // namespace

bool runMayChangeEntry(std::string_view name) {
  return isSetName(name) || name == runningLogFileName || name == failedRunLogFileName ||
         name == outputLockFileName || name.starts_with(stagingFolderPrefix) ||
         isEarlierTemporaryFile(name);
}

ResultSet::ResultSet(fs::path outputDirectory, Scope scope, SetFileSystem& files)
    : outputDirectory_(std::move(outputDirectory)), scope_(scope), files_(&files) {}

ResultSet::~ResultSet() {
  if (!settled_) abandon();
  if (stagingLock_ >= 0) ::close(stagingLock_);
}

fs::path ResultSet::runningLogPath() const { return outputDirectory_ / runningLogFileName; }

void ResultSet::claimRunningLog() {
  struct stat entry {};
  logClaimed_ = ::lstat(runningLogPath().c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
  logDevice_ = entry.st_dev;
  logInode_ = entry.st_ino;
}

bool ResultSet::runningLogIsOurs() const {
  struct stat entry {};
  if (::lstat(runningLogPath().c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return false;
  return !logClaimed_ || (entry.st_dev == logDevice_ && entry.st_ino == logInode_);
}

bool ResultSet::keepRunningLogAsFailed() {
  if (scope_ == Scope::Addition || !runningLogIsOurs()) return false;
  return files_->rename(runningLogPath(), outputDirectory_ / failedRunLogFileName) == 0;
}

WriteStatus ResultSet::createScratchDirectory(fs::path& folder) {
  folder = staging_ / kScratchName;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return WriteStatus::failure("cannot create a folder for the leave-one-out runs in " +
                                staging_.string() + ": " + reason(errno));
  }
  if (entryType(folder) != fs::file_type::directory) {
    return WriteStatus::failure("cannot use " + folder.string() + ": it is not a folder");
  }
  return WriteStatus::success();
}

void ResultSet::releaseStaging() {
  if (!staging_.empty()) {
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
  }
  if (stagingLock_ >= 0) ::close(stagingLock_);
  stagingLock_ = -1;
}

WriteStatus ResultSet::prepare(const Report& report) {
  const auto leftAlone = [&](const fs::path& path, const std::string& why) {
    if (report) report("left " + path.string() + " alone: " + why);
  };
  std::error_code error;
  // Leftovers of killed runs. Every entry is judged by its own kind: a link named like a staging
  // folder is not ours and stays.
  for (fs::directory_iterator entry(outputDirectory_, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const fs::file_type type = entryType(entry->path());
    std::error_code ignored;
    if (isStagingName(name)) {
      if (type != fs::file_type::directory) {
        leftAlone(entry->path(), "it is named like a folder of a run but is not a folder");
        continue;
      }
      // Locked first, so that a run still writing into it (one whose lock file was removed, for
      // instance) keeps it; then judged while nobody else can take it.
      const int descriptor = lockFolder(entry->path());
      if (descriptor < 0) {
        leftAlone(entry->path(), errno == EWOULDBLOCK ? "a run still under way is using it"
                                                      : "it cannot be opened: " + reason(errno));
        continue;
      }
      StagingFolder found;
      if (const std::string why = whyNotOurs(entry->path(), found); !why.empty()) {
        leftAlone(entry->path(), why + "; it is not a folder that a run of this user left");
        ::close(descriptor);
        continue;
      }
      if (found.complete) {
        // A set half in place: this run stops rather than put newer results beside it, which the
        // folder's later completion would then overwrite.
        if (const WriteStatus finished =
                finishInterruptedCommit(*files_, outputDirectory_, entry->path(), found.toMove);
            !finished.ok) {
          ::close(descriptor);
          return WriteStatus::failure("cannot finish putting in place the results of an "
                                      "interrupted run, in " + entry->path().string() + ": " +
                                      finished.message);
        }
      }
      fs::remove_all(entry->path(), ignored);
      ::close(descriptor);
    } else if (isEarlierTemporaryFile(name) && type == fs::file_type::regular) {
      fs::remove(entry->path(), ignored);
    }
  }
  if (error) {
    return WriteStatus::failure("cannot read the output folder " + outputDirectory_.string() +
                                ": " + error.message());
  }

  // A fresh folder that only this run writes into (mode 0700: nobody else can plant links in it),
  // locked so that no other run takes it for a killed run's.
  int lastError = 0;
  for (int attempt = 0; attempt < kStagingNameAttempts; ++attempt) {
    const fs::path candidate =
        outputDirectory_ / (std::string(stagingFolderPrefix) + detail::randomHexDigits());
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      staging_ = candidate;
      settled_ = false;
      // The mode is set again: the creation mask may have taken bits away, never added any.
      if (::chmod(candidate.c_str(), 0700) != 0 || (stagingLock_ = lockFolder(candidate)) < 0) {
        lastError = errno;
        abandon();
        break;
      }
      return WriteStatus::success();
    }
    lastError = errno;
    if (lastError != EEXIST) break;
  }
  return WriteStatus::failure("cannot create a folder for the results in " +
                              outputDirectory_.string() + ": " + reason(lastError));
}

namespace {

// One commit passes these states in this order when it succeeds. Before Marked a failure refuses
// the commit and abandons the set (the earlier set never moved); from Marked on, the point of no
// return, the set goes in place or, when a rename fails, the earlier set is put back, and only
// when even that fails does the complete mark stay for the next prepare.
enum class CommitState {
  Staged,      // the results are in the staging folder, the log at its running name
  LogJoined,   // the log is in the staging folder too (a whole set; an addition moves no log)
  Checked,     // the staging folder holds only set files, and each may replace its target
  Flushed,     // their data is on the disk; earlier files have second names where links work
  Marked,      // the complete mark names the files to move
  InPlace,     // every file is at its name in the output folder
  Settled,     // files of earlier runs that the set replaces by absence are gone (end)
  Refused,     // failed before the point of no return; the set is abandoned (end)
  RolledBack,  // a rename failed; the earlier set stands again and the set is abandoned (end)
  Stranded,    // putting the earlier set back failed too; the mark stays for the next run (end)
};

const char* stateName(CommitState state) {
  switch (state) {
    case CommitState::Staged: return "staged";
    case CommitState::LogJoined: return "log joined";
    case CommitState::Checked: return "checked";
    case CommitState::Flushed: return "flushed";
    case CommitState::Marked: return "marked";
    case CommitState::InPlace: return "in place";
    case CommitState::Settled: return "settled";
    case CommitState::Refused: return "refused";
    case CommitState::RolledBack: return "rolled back";
    case CommitState::Stranded: return "stranded";
  }
  return "unknown";
}

// The transitions a commit may make; every other one is a fault of this file.
bool mayFollow(CommitState from, CommitState to) {
  using enum CommitState;
  switch (from) {
    case Staged: return to == LogJoined || to == Refused;
    case LogJoined: return to == Checked || to == Refused;
    case Checked: return to == Flushed || to == Refused;
    case Flushed: return to == Marked || to == Refused;
    case Marked: return to == InPlace || to == RolledBack || to == Stranded;
    case InPlace: return to == Settled;
    case Settled:
    case Refused:
    case RolledBack:
    case Stranded: return false;
  }
  return false;
}

}  // namespace

// One call of ResultSet::commit: the steps of the header's protocol, each a method that moves the
// commit from one named state to the next or records why it cannot.
class ResultSet::Commit {
 public:
  explicit Commit(ResultSet& set)
      : set_(set),
        files_(*set.files_),
        movesLog_(set.scope_ == Scope::WholeSet),
        stagedLog_(set.staging_ / runLogFileName),
        mark_(set.staging_ / kCompleteMark) {}

  WriteStatus run(const OutputFolderLock* lock) {
    if (lock != nullptr) {
      if (const WriteStatus held = lock->stillHeld(); !held.ok) return refuseForLostLock(held);
    }
    {
      std::error_code ignored;
      fs::remove_all(set_.staging_ / kScratchName, ignored);
    }
    if (!(joinLog() && check() && flush() && writeMark())) return refuse();
    // Ctrl-C during the renames, and while they are undone, waits for them to finish.
    const EndSignalsHeld held;
    return putInPlace() ? settle() : putBack();
  }

 private:
  struct Move {
    std::string name;
    bool hadEarlier = false;  // something stood at the name before
    bool secondName = false;  // ... and it has a second name in the staging folder
  };

  void enter(CommitState next) {
    if (!mayFollow(state_, next)) {
      std::fprintf(stderr, "kintrace: internal fault: a commit went from \"%s\" to \"%s\"\n",
                   stateName(state_), stateName(next));
      std::abort();
    }
    state_ = next;
  }

  bool fail(std::string message) {
    failed_ = WriteStatus::failure(std::move(message));
    return false;
  }

  fs::path target(const Move& move) const { return set_.outputDirectory_ / move.name; }
  fs::path staged(const Move& move) const { return set_.staging_ / move.name; }
  fs::path aside(const Move& move) const { return set_.staging_ / (kReplacedPrefix + move.name); }

  // Staged -> Refused: another run may own the folder now; nothing moves, and the running log is
  // kept as the failed run's only while it is still this run's.
  WriteStatus refuseForLostLock(const WriteStatus& held) {
    enter(CommitState::Refused);
    set_.settled_ = true;
    const bool logKept = set_.keepRunningLogAsFailed();
    set_.releaseStaging();
    return WriteStatus::failure(held.message + "; this run's results were not put in place" +
                                (logKept ? std::string(" and its log is kept as ") +
                                               failedRunLogFileName
                                         : std::string()));
  }

  // Staged -> LogJoined: the log joins the set.
  bool joinLog() {
    if (movesLog_) {
      if (const int error = files_.rename(set_.runningLogPath(), stagedLog_); error != 0) {
        return fail("cannot move " + set_.runningLogPath().string() +
                    " into place: " + reason(error));
      }
    }
    enter(CommitState::LogJoined);
    return true;
  }

  // LogJoined -> Checked: every staged name is a set file, and every name it takes in the output
  // folder may be replaced, so that no rename can be refused for what stands there.
  bool check() {
    std::set<std::string> present;
    std::error_code error;
    for (fs::directory_iterator it(set_.staging_, error), end; !error && it != end;
         it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (!isSetName(name) || entryType(it->path()) != fs::file_type::regular) {
        return fail("cannot put the results in place: " + it->path().string() +
                    " is not one of the result files");
      }
      present.insert(name);
    }
    if (error) return fail("cannot read " + set_.staging_.string() + ": " + error.message());
    for (const std::string& name : inMoveOrder(present)) {
      Move move{.name = name};
      if (WriteStatus replaceable = checkSetTarget(target(move), move.hadEarlier);
          !replaceable.ok) {
        failed_ = replaceable;
        return false;
      }
      moves_.push_back(move);
    }
    enter(CommitState::Checked);
    return true;
  }

  // Checked -> Flushed. The data goes to the disk before the point of no return: a file system
  // that writes a renamed file's data when it replaces another would otherwise do it during the
  // renames, and keep the window in which a kill splits the set open for milliseconds instead of
  // microseconds.
  bool flush() {
    for (Move& move : moves_) {
      if (const int error = files_.flush(staged(move)); error != 0) {
        return fail("cannot write " + target(move).string() + ": " + reason(error));
      }
      // The second name keeps the earlier file until every rename has succeeded, and makes the
      // rename only drop a name (quick) instead of freeing the old file's storage. Where no link
      // can be made the earlier file is moved aside just before its replacement instead.
      move.secondName = move.hadEarlier && files_.link(target(move), aside(move)) == 0;
    }
    enter(CommitState::Flushed);
    return true;
  }

  // Flushed -> Marked, the point of no return: from here on the set is put in place, now or by
  // the next run in the folder, or the earlier set is put back.
  bool writeMark() {
    std::string text;
    for (const Move& move : moves_) text += move.name + '\n';
    bool created = false;
    if (const int error = files_.create(mark_, text, created); error != 0) {
      return fail(std::string(created ? "cannot write " : "cannot create ") + mark_.string() +
                  ": " + reason(error));
    }
    enter(CommitState::Marked);
    set_.settled_ = true;
    return true;
  }

  // Before Marked -> Refused: the log gets its running name back, so that abandon keeps it as the
  // failed run's log.
  WriteStatus refuse() {
    if (state_ != CommitState::Staged && movesLog_) {
      (void)files_.rename(stagedLog_, set_.runningLogPath());
    }
    enter(CommitState::Refused);
    set_.abandon();
    return failed_;
  }

  // Marked -> InPlace, or false with moved_ telling how many files are in place.
  bool putInPlace() {
    for (; moved_ < moves_.size(); ++moved_) {
      Move& move = moves_[moved_];
      bool movedAside = false;
      if (move.hadEarlier && !move.secondName) {
        if (const int error = files_.rename(target(move), aside(move)); error != 0) {
          return fail("cannot replace " + target(move).string() + ": " + reason(error));
        }
        move.secondName = movedAside = true;
      }
      if (const int error = files_.rename(staged(move), target(move)); error != 0) {
        fail("cannot replace " + target(move).string() + ": " + reason(error));
        if (movedAside) {
          if (const int restoreError = files_.rename(aside(move), target(move));
              restoreError != 0) {
            // The earlier file is only in the staging folder now: nothing is moved back.
            lostAside_ = "cannot put " + target(move).string() + " back: " + reason(restoreError);
          }
        }
        return false;
      }
    }
    enter(CommitState::InPlace);
    return true;
  }

  // InPlace -> Settled.
  WriteStatus settle() {
    enter(CommitState::Settled);
    if (movesLog_) removeWhatTheSetReplaces();
    set_.releaseStaging();
    return failed_;
  }

  // A result file that this run did not write (GRN.stability.tsv of an earlier run with the
  // option, when this one ran without it; an earlier run.json when a set is put in place without
  // its record) no longer belongs to the set in the folder: left in place, it would be read as
  // this run's. Only a regular file is removed. The log of an earlier failed run is stale too.
  void removeWhatTheSetReplaces() {
    std::vector<const char*> setNames(std::begin(resultFileNames), std::end(resultFileNames));
    setNames.push_back(kRunRecordName.data());
    for (const char* name : setNames) {
      const bool written = std::any_of(moves_.begin(), moves_.end(),
                                       [name](const Move& move) { return move.name == name; });
      const fs::path stale = set_.outputDirectory_ / name;
      struct stat status {};
      if (written || ::lstat(stale.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
      if (status.st_uid != ::geteuid()) {
        set_.warnings_.push_back(stale.string() + " belongs to another user and was left in "
                                 "place; it does not belong to this run's results");
        continue;
      }
      if (const int error = files_.unlink(stale); error != 0) {
        set_.warnings_.push_back("cannot remove " + stale.string() + ", which an earlier run "
                                 "wrote: " + reason(error) +
                                 "; it does not belong to this run's results");
      }
    }
    // Anything else of the failed log's name (a folder) is not ours: it stays, and the success
    // stands, with a warning.
    const fs::path failedLog = set_.outputDirectory_ / failedRunLogFileName;
    if (const int error = files_.unlink(failedLog); error == EISDIR) {
      set_.warnings_.push_back(failedLog.string() + " is a folder, not the log of an earlier "
                               "failed run; it was left in place");
    } else if (error != 0 && error != ENOENT) {
      failed_ = WriteStatus::failure("cannot remove " + failedLog.string() + ": " + reason(error));
    }
  }

  // Marked -> RolledBack or Stranded: the moved files go back to the staging folder and the
  // earlier ones to their names, last moved first.
  WriteStatus putBack() {
    std::size_t restored = moved_;  // moves_[restored, moved_) are back
    std::string undoFailure = lostAside_;
    std::vector<std::string> missingNames;
    if (!lostAside_.empty()) missingNames.push_back(moves_[moved_].name);
    for (; undoFailure.empty() && restored > 0; --restored) {
      const Move& move = moves_[restored - 1];
      if (const int error = files_.rename(target(move), staged(move)); error != 0) {
        undoFailure = "cannot move " + target(move).string() + " back: " + reason(error);
        break;
      }
      if (move.hadEarlier) {
        if (const int error = files_.rename(aside(move), target(move)); error != 0) {
          undoFailure = "cannot put " + target(move).string() + " back: " + reason(error);
          missingNames.push_back(move.name);
          --restored;
          break;
        }
      }
    }
    if (undoFailure.empty()) {
      enter(CommitState::RolledBack);
      (void)files_.unlink(mark_);
      if (movesLog_) (void)files_.rename(stagedLog_, set_.runningLogPath());
      set_.abandon();
      failed_.message += "; the earlier files are back in place";
      return failed_;
    }
    // The complete mark stays: the next run in the folder moves what is left of this set.
    enter(CommitState::Stranded);
    std::vector<std::string> newNames;
    for (std::size_t index = 0; index < restored; ++index) newNames.push_back(moves_[index].name);
    const std::string folder = set_.outputDirectory_.string();
    failed_.message += "; putting the earlier files back failed too (" + undoFailure +
                       "), so of the result files in " + folder +
                       " these are this run's: " + joined(newNames) +
                       (missingNames.empty() ? "" : "; missing: " + joined(missingNames)) +
                       "; the others are the earlier run's. The next run into " + folder +
                       " puts this run's whole set in place";
    if (set_.stagingLock_ >= 0) ::close(set_.stagingLock_);
    set_.stagingLock_ = -1;
    return failed_;
  }

  ResultSet& set_;
  SetFileSystem& files_;
  const bool movesLog_;
  const fs::path stagedLog_;
  const fs::path mark_;
  CommitState state_ = CommitState::Staged;
  WriteStatus failed_;       // why the commit fails, once it does
  std::vector<Move> moves_;  // in move order, the log last
  std::size_t moved_ = 0;    // moves_[0, moved_) are in place
  std::string lostAside_;    // why the earlier file of moves_[moved_] could not get its name back
};

WriteStatus ResultSet::commit(const OutputFolderLock* lock) { return Commit(*this).run(lock); }

void ResultSet::abandon() {
  settled_ = true;
  keepRunningLogAsFailed();
  releaseStaging();
}

}  // namespace kintrace
