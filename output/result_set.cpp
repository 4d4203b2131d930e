#include "output/result_set.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "output/graph_file.h"
#include "output/matrix_files.h"
#include "output/run_log.h"

namespace kintrace {
namespace {

namespace fs = std::filesystem;

// Inside a staging folder: present once every file of the set is there and the renames may begin.
constexpr const char* kCompleteMark = ".complete";
// Inside a staging folder: the prefix of the second name given to a file about to be replaced.
const std::string kReplacedPrefix = ".replaced-";
// Attempts at an unused staging name; a clash is already unlikely with 64 random bits.
constexpr int kStagingNameAttempts = 16;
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

// The kind of the entry itself (a link is reported as a link, not as what it points to).
fs::file_type entryType(const fs::path& path) {
  std::error_code ignored;
  return fs::symlink_status(path, ignored).type();
}

// The plain files of a staging folder that belong to the set (names not starting with '.').
std::vector<std::string> setFilesIn(const fs::path& staging, std::error_code& error) {
  std::vector<std::string> names;
  for (fs::directory_iterator entry(staging, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with('.') && entryType(entry->path()) == fs::file_type::regular) {
      names.push_back(name);
    }
  }
  return names;
}

// Holds back, in the calling thread and while it lives, the signals by which a user or the system
// asks a program to end (Ctrl-C among them): one that arrives meanwhile takes effect afterwards.
// SIGKILL cannot be held back.
class EndSignalsHeld {
 public:
  EndSignalsHeld() {
    sigset_t endSignals;
    sigemptyset(&endSignals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&endSignals, signal);
    pthread_sigmask(SIG_BLOCK, &endSignals, &previous_);
  }
  ~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Writes the data of the file at `path` through to the disk. Returns the system's error, or 0.
int flushToDisk(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return errno;
  const int result = ::fsync(descriptor) == 0 ? 0 : errno;
  ::close(descriptor);
  return result;
}

// Moves the set's files from the complete `staging` folder into `directory`, removes a failed
// run's log there (the set now stands for the latest run) and deletes `staging`. Returns the
// first rename that failed; the others are still attempted.
WriteStatus finishCommit(const fs::path& directory, const fs::path& staging,
                         std::vector<std::string>& warnings) {
  std::error_code error;
  const std::vector<std::string> names = setFilesIn(staging, error);
  if (error) {
    return WriteStatus::failure("cannot read " + staging.string() + ": " + error.message());
  }
  WriteStatus status;
  for (const std::string& name : names) {
    // rename replaces the entry at the target, a link included, without following it.
    if (::rename((staging / name).c_str(), (directory / name).c_str()) != 0 && status.ok) {
      status = WriteStatus::failure("cannot replace " + (directory / name).string() + ": " +
                                    reason(errno));
    }
  }
  if (!status.ok) return status;  // the complete mark stays, for the next run to finish
  // The log of an earlier failed run is stale once a run succeeds. Anything else of that name (a
  // folder) is not ours: it stays, and the success stands, with a warning.
  if (::unlink((directory / failedRunLogFileName).c_str()) != 0 && errno != ENOENT) {
    const std::string what = (directory / failedRunLogFileName).string();
    if (errno == EISDIR) {
      warnings.push_back(what + " is a folder, not the log of an earlier failed run; it was left "
                                "in place");
    } else {
      status = WriteStatus::failure("cannot remove " + what + ": " + reason(errno));
    }
  }
  fs::remove_all(staging, error);
  return status;
}

}  // namespace

ResultSet::ResultSet(fs::path outputDirectory) : outputDirectory_(std::move(outputDirectory)) {}

ResultSet::~ResultSet() {
  if (!settled_) abandon();
}

fs::path ResultSet::runningLogPath() const { return outputDirectory_ / runningLogFileName; }

WriteStatus ResultSet::prepare() {
  std::error_code error;
  // Leftovers of killed runs. Every entry is judged by its own kind: a link named like a staging
  // folder is not ours and stays.
  for (fs::directory_iterator entry(outputDirectory_, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const fs::file_type type = entryType(entry->path());
    std::error_code ignored;
    if (isStagingName(name) && type == fs::file_type::directory) {
      if (entryType(entry->path() / kCompleteMark) == fs::file_type::regular) {
        (void)finishCommit(outputDirectory_, entry->path(), warnings_);
      }
      fs::remove_all(entry->path(), ignored);
    } else if (isEarlierTemporaryFile(name) && type == fs::file_type::regular) {
      fs::remove(entry->path(), ignored);
    }
  }
  if (error) {
    return WriteStatus::failure("cannot read the output folder " + outputDirectory_.string() +
                                ": " + error.message());
  }

  // A fresh folder that only this run writes into (mode 0700: nobody else can plant links in it).
  int lastError = 0;
  for (int attempt = 0; attempt < kStagingNameAttempts; ++attempt) {
    const fs::path candidate =
        outputDirectory_ / (std::string(stagingFolderPrefix) + detail::randomHexDigits());
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      staging_ = candidate;
      settled_ = false;
      return WriteStatus::success();
    }
    lastError = errno;
    if (lastError != EEXIST) break;
  }
  return WriteStatus::failure("cannot create a folder for the results in " +
                              outputDirectory_.string() + ": " + reason(lastError));
}

WriteStatus ResultSet::commit() {
  // Before the point of no return: the log joins the set, and no result name may be taken by a
  // folder (rename could not replace it, and the set would be split).
  const fs::path stagedLog = staging_ / runLogFileName;
  if (::rename(runningLogPath().c_str(), stagedLog.c_str()) != 0) {
    const WriteStatus failed = WriteStatus::failure("cannot move " + runningLogPath().string() +
                                                    " into place: " + reason(errno));
    abandon();
    return failed;
  }
  // From here to the point of no return a failure gives the log its running name back, so that
  // abandon keeps it as the failed run's log.
  const auto giveUp = [&](WriteStatus failed) {
    (void)::rename(stagedLog.c_str(), runningLogPath().c_str());
    abandon();
    return failed;
  };
  std::error_code error;
  const std::vector<std::string> names = setFilesIn(staging_, error);
  if (error) {
    return giveUp(
        WriteStatus::failure("cannot read " + staging_.string() + ": " + error.message()));
  }
  for (const std::string& name : names) {
    if (entryType(outputDirectory_ / name) == fs::file_type::directory) {
      return giveUp(WriteStatus::failure("cannot replace " + (outputDirectory_ / name).string() +
                                         ": it is a folder"));
    }
  }
  // The data goes to the disk now, before the point of no return: a file system that writes a
  // renamed file's data when it replaces another would otherwise do it during the renames, and
  // keep the window in which a kill splits the set open for milliseconds instead of microseconds.
  for (const std::string& name : names) {
    if (const int flushError = flushToDisk(staging_ / name); flushError != 0) {
      return giveUp(WriteStatus::failure("cannot write " + (outputDirectory_ / name).string() +
                                         ": " + reason(flushError)));
    }
    // A second name for the file about to be replaced, deleted with the staging folder: the
    // rename then only drops a name instead of freeing the old file's storage, which keeps it
    // short. Where the link cannot be made the rename just takes longer.
    (void)::link((outputDirectory_ / name).c_str(), (staging_ / (kReplacedPrefix + name)).c_str());
  }
  const fs::path mark = staging_ / kCompleteMark;
  const int descriptor = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
  if (descriptor < 0) {
    return giveUp(WriteStatus::failure("cannot create " + mark.string() + ": " + reason(errno)));
  }
  ::close(descriptor);

  // The point of no return: from here on the set is complete and the renames are finished, now or
  // by the next run in the folder. Ctrl-C during the renames waits for them to finish.
  settled_ = true;
  const EndSignalsHeld held;
  return finishCommit(outputDirectory_, staging_, warnings_);
}

void ResultSet::abandon() {
  settled_ = true;
  const fs::path log = runningLogPath();
  if (entryType(log) == fs::file_type::regular) {
    (void)::rename(log.c_str(), (outputDirectory_ / failedRunLogFileName).c_str());
  }
  if (!staging_.empty()) {
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
  }
}

}  // namespace kintrace
