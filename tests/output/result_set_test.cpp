// The result set of a run: put in place together or not at all, and the leftovers of killed runs
// cleared (or, for a run killed while putting its set in place, finished) by the next run.
#include "output/result_set.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "faulty_set_files.h"
#include "output/output_lock.h"
#include "record_lines.h"
#include "test_support/non_regular_entries.h"

namespace kintrace {
namespace {

namespace fs = std::filesystem;
using testing::FaultySetFiles;
using testing::readWholeFile;
using testing::ScratchFolder;
using testing::makeSpecialEntry;
using testing::ShortScratchFolder;
using testing::SpecialEntry;
using testing::writeFileBytes;

// Every entry of `folder` with its bytes ("<folder>" for a folder, "-> target" for a link).
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const fs::file_status status = fs::symlink_status(entry.path());
    contents[name] = fs::is_symlink(status)     ? "-> " + fs::read_symlink(entry.path()).string()
                     : fs::is_directory(status) ? "<folder>"
                     : fs::is_regular_file(status)
                         ? readWholeFile(entry.path())
                         : "<special " + std::to_string(static_cast<int>(status.type())) + ">";
  }
  return contents;
}

// An earlier run's set in `folder`.
void writeEarlierSet(const fs::path& folder) {
  for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"}) {
    writeFileBytes(folder / name, std::string("earlier ") + name);
  }
}

// The folder holds `earlier` and, beside it, the new log kept as the failed run's.
void expectEarlierSetAndFailedLog(const fs::path& folder,
                                  const std::map<std::string, std::string>& earlier) {
  std::map<std::string, std::string> after = contentsOf(folder);
  EXPECT_EQ(after["Kentrace.failed.log"], "new Kentrace.log");
  after.erase("Kentrace.failed.log");
  EXPECT_EQ(after, earlier);
}

// A staging folder as a run creates it: the running user's, mode 0700.
void makeRunFolder(const fs::path& folder) {
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all);
}

// The staging folder of a run killed while it put its set in place, after it had moved GRN.dat:
// GRN.dot and the log are still to go.
fs::path writeInterruptedSet(const fs::path& folder) {
  const fs::path interrupted = folder / ".kintrace-run-fedcba9876543210";
  makeRunFolder(interrupted);
  writeFileBytes(interrupted / ".complete", "GRN.dat\nGRN.dot\nKentrace.log\n");
  writeFileBytes(interrupted / "GRN.dot", "interrupted GRN.dot");
  writeFileBytes(interrupted / "Kentrace.log", "interrupted Kentrace.log");
  return interrupted;
}

// Stages a new set: every result file and the running log, as a run writes them.
void stageNewSet(const ResultSet& set) {
  for (const char* name : {"CC.dat", "GRN.dat", "GRN.dot", "GRN.tsv"}) {
    writeFileBytes(set.stagingDirectory() / name, std::string("new ") + name);
  }
  writeFileBytes(set.runningLogPath(), "new Kentrace.log");
}

TEST(ResultSet, CommitPutsTheWholeSetInPlace) {
  ScratchFolder folder;
  writeEarlierSet(folder.path());
  writeFileBytes(folder.path() / "Kentrace.failed.log", "a failed run before");
  writeFileBytes(folder.path() / "notes.txt", "the user's");
  // A result file that the new run does not write (the stability of an earlier run that had it).
  writeFileBytes(folder.path() / "GRN.stability.tsv", "an earlier run's");
  ResultSet set(folder.path());
  ASSERT_TRUE(set.prepare().ok);
  EXPECT_EQ(set.stagingDirectory().parent_path(), folder.path());
  EXPECT_EQ(set.stagingDirectory().filename().string().rfind(".kintrace-run-", 0), 0u);
  stageNewSet(set);
  ASSERT_TRUE(set.commit().ok);

  // The failed log and the earlier stability belonged to a run before this one and go; the
  // staging folder goes.
  const std::map<std::string, std::string> expected = {
      {"CC.dat", "new CC.dat"},   {"GRN.dat", "new GRN.dat"},         {"GRN.dot", "new GRN.dot"},
      {"GRN.tsv", "new GRN.tsv"}, {"Kentrace.log", "new Kentrace.log"}, {"notes.txt", "the user's"}};
  EXPECT_EQ(contentsOf(folder.path()), expected);
}

TEST(ResultSet, AbandonKeepsTheEarlierSetAndTheLogAsTheFailedLog) {
  ScratchFolder folder;
  writeEarlierSet(folder.path());
  const std::map<std::string, std::string> earlier = contentsOf(folder.path());
  ResultSet set(folder.path());
  ASSERT_TRUE(set.prepare().ok);
  stageNewSet(set);
  set.abandon();
  expectEarlierSetAndFailedLog(folder.path(), earlier);
}

// A set dropped without commit (an exception on the way, for instance) is abandoned.
TEST(ResultSet, ASetNeverCommittedIsAbandoned) {
  ScratchFolder folder;
  writeEarlierSet(folder.path());
  const std::map<std::string, std::string> earlier = contentsOf(folder.path());
  {
    ResultSet set(folder.path());
    ASSERT_TRUE(set.prepare().ok);
    writeFileBytes(set.stagingDirectory() / "GRN.dat", "new GRN.dat");
  }
  EXPECT_EQ(contentsOf(folder.path()), earlier);
}

// A folder, FIFO or socket in place of a result file is not replaced: the commit stops before
// anything moves, and the entry stays what it was.
TEST(ResultSet, CommitThatCannotReplaceEveryFileMovesNone) {
  const std::vector<std::pair<SpecialEntry, std::string>> cases = {
      {SpecialEntry::Folder, "a folder"},
      {SpecialEntry::Fifo, "a FIFO (named pipe)"},
      {SpecialEntry::Socket, "a socket"}};
  for (const auto& [kind, described] : cases) {
    SCOPED_TRACE(described);
    const ShortScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    writeEarlierSet(folder.path());
    fs::remove(folder.path() / "GRN.dot");
    ASSERT_TRUE(makeSpecialEntry(kind, folder.path() / "GRN.dot"));
    const std::map<std::string, std::string> earlier = contentsOf(folder.path());
    ResultSet set(folder.path());
    ASSERT_TRUE(set.prepare().ok);
    stageNewSet(set);
    const WriteStatus committed = set.commit();
    EXPECT_FALSE(committed.ok);
    EXPECT_EQ(committed.message, "cannot replace " + (folder.path() / "GRN.dot").string() +
                                     ": it is " + described + ", not a regular file");
    expectEarlierSetAndFailedLog(folder.path(), earlier);
  }
}

// What killed runs leave, and what the next prepare makes of it: a staging folder without the
// complete mark is deleted; one with it (a run killed while renaming) has its renames finished;
// temporary files of earlier versions beside the results are deleted. Entries that only look alike
// stay: a link named like a staging folder, other names, other digits.
TEST(ResultSet, PrepareClearsWhatKilledRunsLeftAndNothingElse) {
  ScratchFolder folder;
  ScratchFolder elsewhere;
  writeEarlierSet(folder.path());
  const fs::path unfinished = folder.path() / ".kintrace-run-0123456789abcdef";
  makeRunFolder(unfinished);
  writeFileBytes(unfinished / "GRN.dat", "killed GRN.dat");
  writeFileBytes(unfinished / ".GRN.dot.00112233aabbccdd.tmp", "half a graph");
  // Killed after CC.dat and GRN.dat were renamed: GRN.dot and the log are still to go.
  const fs::path renaming = folder.path() / ".kintrace-run-fedcba9876543210";
  makeRunFolder(renaming);
  writeFileBytes(renaming / ".complete", "CC.dat\nGRN.dat\nGRN.dot\nKentrace.log\n");
  writeFileBytes(renaming / "GRN.dot", "renamed GRN.dot");
  writeFileBytes(renaming / "Kentrace.log", "renamed Kentrace.log");
  writeFileBytes(folder.path() / "CC.dat", "renamed CC.dat");
  writeFileBytes(folder.path() / "GRN.dat", "renamed GRN.dat");
  writeFileBytes(folder.path() / "Kentrace.failed.log", "a failed run before");
  // Temporary files of an earlier version's writers.
  writeFileBytes(folder.path() / ".CC.dat.0123456789abcdef.tmp", "stale");
  writeFileBytes(folder.path() / ".GRN.dot.a1b2c3d4e5f60718.tmp", "stale");
  // Look-alikes that are not ours.
  fs::create_directory(elsewhere.path() / "kept");
  writeFileBytes(elsewhere.path() / "kept" / "data", "someone's");
  fs::create_directory_symlink(elsewhere.path() / "kept", folder.path() / ".kintrace-run-aaaaaaaaaaaaaaaa");
  fs::create_directory(folder.path() / ".kintrace-run-short");
  writeFileBytes(folder.path() / ".CC.dat.0123456789ABCDEF.tmp", "upper-case digits");
  writeFileBytes(folder.path() / ".notes.txt.0123456789abcdef.tmp", "another program's");

  ResultSet set(folder.path());
  ASSERT_TRUE(set.prepare().ok);
  std::map<std::string, std::string> after = contentsOf(folder.path());
  EXPECT_EQ(after.erase(set.stagingDirectory().filename().string()), 1u);  // the new run's own
  const std::map<std::string, std::string> expected = {
      {"CC.dat", "renamed CC.dat"},
      {"GRN.dat", "renamed GRN.dat"},
      {"GRN.dot", "renamed GRN.dot"},
      {"Kentrace.log", "renamed Kentrace.log"},
      {".kintrace-run-aaaaaaaaaaaaaaaa", "-> " + (elsewhere.path() / "kept").string()},
      {".kintrace-run-short", "<folder>"},
      {".CC.dat.0123456789ABCDEF.tmp", "upper-case digits"},
      {".notes.txt.0123456789abcdef.tmp", "another program's"}};
  EXPECT_EQ(after, expected);
  EXPECT_EQ(readWholeFile(elsewhere.path() / "kept" / "data"), "someone's");
  set.abandon();
}

TEST(ResultSet, PrepareInAMissingFolderFails) {
  ScratchFolder folder;
  const fs::path missing = folder.path() / "absent";
  ResultSet set(missing);
  const WriteStatus prepared = set.prepare();
  EXPECT_FALSE(prepared.ok);
  EXPECT_NE(prepared.message.find(missing.string()), std::string::npos) << prepared.message;
  EXPECT_FALSE(fs::exists(missing));
}

// Folders named like a staging folder that a run of this user did not leave are left alone and
// reported, and the earlier set keeps its bytes; among them the planted folder that would have
// put "EVIL" into the user's notes.txt.
TEST(ResultSet, PrepareLeavesFoldersThatAreNotOursAndReportsThem) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // the planted folder's
    fs::perms mode;
    bool foreignOwner;
    std::string why;
  };
  const std::string ours = "; it is not a folder that a run of this user left";
  const std::vector<Case> cases = {
      {"the planted sequence", {{".complete", ""}, {"notes.txt", "EVIL"}},
       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
           fs::perms::others_read | fs::perms::others_exec,
       false, "its mode is 0755, not the 0700 a run gives it" + ours},
      {"wrong mode", {{".complete", "GRN.dat\n"}, {"GRN.dat", "planted"}},
       fs::perms::owner_all | fs::perms::group_all, false,
       "its mode is 0770, not the 0700 a run gives it" + ours},
      {"a foreign name", {{".complete", "GRN.dat\n"}, {"GRN.dat", "planted"}, {"notes.txt", "EVIL"}},
       fs::perms::owner_all, false, "it holds \"notes.txt\", which no run writes there" + ours},
      {"a mark naming nothing", {{".complete", ""}, {"GRN.dat", "planted"}}, fs::perms::owner_all,
       false, "its complete mark names no files" + ours},
      {"a mark naming another file", {{".complete", "notes.txt\n"}}, fs::perms::owner_all, false,
       "its complete mark names \"notes.txt\", which is not a result file" + ours},
      {"a mark leaving out a file",
       {{".complete", "CC.dat\n"}, {"CC.dat", "planted"}, {"GRN.dat", "planted"}},
       fs::perms::owner_all, false,
       "its complete mark does not name GRN.dat, which it holds" + ours},
      {"another user's", {{".complete", "GRN.dat\n"}, {"GRN.dat", "planted"}},
       fs::perms::owner_all, true, "it belongs to another user (uid 65534)" + ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.foreignOwner && ::geteuid() != 0) {
      std::cout << "skipped \"" << c.name << "\": only root can give a folder away\n";
      continue;
    }
    ScratchFolder folder;
    writeEarlierSet(folder.path());
    writeFileBytes(folder.path() / "notes.txt", "mine");
    const fs::path planted = folder.path() / ".kintrace-run-0123456789abcdef";
    fs::create_directory(planted);
    for (const auto& [name, bytes] : c.files) writeFileBytes(planted / name, bytes);
    fs::permissions(planted, c.mode);
    if (c.foreignOwner) {
      ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    }
    const std::map<std::string, std::string> before = contentsOf(folder.path());

    ResultSet set(folder.path());
    std::vector<std::string> reports;
    ASSERT_TRUE(set.prepare([&](std::string_view text) { reports.emplace_back(text); }).ok);
    EXPECT_EQ(reports, std::vector<std::string>{"left " + planted.string() + " alone: " + c.why});
    std::map<std::string, std::string> after = contentsOf(folder.path());
    after.erase(set.stagingDirectory().filename().string());
    EXPECT_EQ(after, before);
    EXPECT_EQ(contentsOf(planted), c.files);
    set.abandon();
  }
}

// A link named like a staging folder, and the staging folder of a run still under way (whose lock
// file was removed, say), are left alone and reported too.
TEST(ResultSet, PrepareLeavesALinkAndALiveRunsFolder) {
  ScratchFolder folder;
  ScratchFolder elsewhere;
  const fs::path link = folder.path() / ".kintrace-run-aaaaaaaaaaaaaaaa";
  fs::create_directory_symlink(elsewhere.path(), link);
  ResultSet running(folder.path());
  ASSERT_TRUE(running.prepare().ok);
  stageNewSet(running);

  ResultSet second(folder.path());
  std::vector<std::string> reports;
  ASSERT_TRUE(second.prepare([&](std::string_view text) { reports.emplace_back(text); }).ok);
  std::sort(reports.begin(), reports.end());
  std::vector<std::string> expected = {
      "left " + link.string() +
          " alone: it is named like a folder of a run but is not a folder",
      "left " + running.stagingDirectory().string() + " alone: a run still under way is using it"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(readWholeFile(running.stagingDirectory() / "GRN.dat"), "new GRN.dat");
  ASSERT_TRUE(running.commit().ok);
  EXPECT_EQ(readWholeFile(folder.path() / "GRN.dat"), "new GRN.dat");
  second.abandon();
}

// A result file of another user is not replaced: the commit stops before anything moves and leaves
// no complete staging folder for another run to put in place.
TEST(ResultSet, CommitDoesNotReplaceAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  ScratchFolder folder;
  writeEarlierSet(folder.path());
  ASSERT_EQ(::lchown((folder.path() / "GRN.dat").c_str(), 65534, 65534), 0);
  const std::map<std::string, std::string> earlier = contentsOf(folder.path());
  ResultSet set(folder.path());
  ASSERT_TRUE(set.prepare().ok);
  stageNewSet(set);
  const WriteStatus committed = set.commit();
  EXPECT_EQ(committed.message, "cannot replace " + (folder.path() / "GRN.dat").string() +
                                   ": it belongs to another user (uid 65534), whose file this "
                                   "run does not replace; remove it or choose another folder");
  expectEarlierSetAndFailedLog(folder.path(), earlier);
}

// Renames of a commit of the staged set over the earlier set: the running log into the staging
// folder, then CC.dat, GRN.dat, GRN.dot, GRN.tsv and the log last.
const std::vector<std::string> kMovedInOrder = {"Kentrace.running.log", "CC.dat", "GRN.dat",
                                                "GRN.dot", "GRN.tsv", "Kentrace.log"};

// EACCES injected at each rename in turn: the commit fails, says so, and the earlier set is back
// with its bytes, the new log kept as the failed run's; no staging folder stays.
TEST(ResultSet, AFailedRenameAtAnyPointPutsTheEarlierSetBack) {
  for (std::size_t failing = 1; failing <= kMovedInOrder.size(); ++failing) {
    SCOPED_TRACE("rename " + std::to_string(failing));
    ScratchFolder folder;
    writeEarlierSet(folder.path());
    const std::map<std::string, std::string> earlier = contentsOf(folder.path());
    FaultySetFiles files({{.kind = "rename", .first = failing, .error = EACCES}});
    ResultSet set(folder.path(), ResultSet::Scope::WholeSet, files);
    ASSERT_TRUE(set.prepare().ok);
    stageNewSet(set);
    const WriteStatus committed = set.commit();
    ASSERT_FALSE(committed.ok);
    EXPECT_EQ(files.callsOf("rename").at(failing - 1).from.filename(), kMovedInOrder[failing - 1]);
    if (failing == 1) {
      EXPECT_EQ(committed.message, "cannot move " + set.runningLogPath().string() +
                                       " into place: Permission denied");
    } else {
      EXPECT_EQ(committed.message, "cannot replace " +
                                       (folder.path() / kMovedInOrder[failing - 1]).string() +
                                       ": Permission denied; the earlier files are back in place");
    }
    expectEarlierSetAndFailedLog(folder.path(), earlier);
  }
}

// When putting the earlier files back fails too, the message says which files are new, and the
// next run's prepare puts the whole new set in place.
TEST(ResultSet, WhenTheEarlierSetCannotBePutBackTheNextRunFinishesTheNewOne) {
  struct Case {
    const char* name;
    std::vector<FaultySetFiles::Fault> failing;
    std::string failed;        // the file whose rename failed first
    std::string undo;          // the failure while putting back, {folder} for the folder
    std::string theRunsFiles;
  };
  const std::vector<Case> cases = {
      {"every rename from the fourth on",
       {{.kind = "rename", .first = 4, .last = FaultySetFiles::kEveryLater, .error = EACCES}},
       "GRN.dot", "cannot move {folder}/GRN.dat back: Permission denied", "CC.dat, GRN.dat"},
      {"the fourth, then giving GRN.dat its earlier file back",
       {{.kind = "rename", .first = 4, .error = EACCES},
        {.kind = "rename", .first = 6, .error = EACCES}},
       "GRN.dot", "cannot put {folder}/GRN.dat back: Permission denied",
       "CC.dat; missing: GRN.dat"},
      // Without links each earlier file is moved aside just before its replacement (renames 4 and
      // 5 for GRN.dat); here the replacement fails, and so does giving the earlier file its name
      // back, so it is only in the staging folder.
      {"no second names, then GRN.dat's replacement and its earlier file's return",
       {{.kind = "link", .first = 1, .last = FaultySetFiles::kEveryLater, .error = EPERM},
        {.kind = "rename", .first = 5, .last = 6, .error = EACCES}},
       "GRN.dat", "cannot put {folder}/GRN.dat back: Permission denied",
       "CC.dat; missing: GRN.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string dir = folder.path().string();
    writeEarlierSet(folder.path());
    FaultySetFiles files(c.failing);
    ResultSet set(folder.path(), ResultSet::Scope::WholeSet, files);
    ASSERT_TRUE(set.prepare().ok);
    stageNewSet(set);
    const WriteStatus committed = set.commit();
    std::string undo = c.undo;
    undo.replace(undo.find("{folder}"), 8, dir);
    EXPECT_EQ(committed.message,
              "cannot replace " + dir + "/" + c.failed + ": Permission denied; putting the "
              "earlier files back failed too (" + undo + "), so of the result files in " + dir +
                  " these are this run's: " + c.theRunsFiles +
                  "; the others are the earlier run's. The next run into " + dir +
                  " puts this run's whole set in place");
    EXPECT_EQ(readWholeFile(folder.path() / "CC.dat"), "new CC.dat");
    EXPECT_EQ(readWholeFile(folder.path() / "GRN.dot"), "earlier GRN.dot");
    EXPECT_EQ(readWholeFile(folder.path() / "Kentrace.log"), "earlier Kentrace.log");

    ResultSet next(folder.path());
    std::vector<std::string> reports;
    ASSERT_TRUE(next.prepare([&](std::string_view text) { reports.emplace_back(text); }).ok);
    EXPECT_EQ(reports, std::vector<std::string>{});
    std::map<std::string, std::string> after = contentsOf(folder.path());
    EXPECT_EQ(after.erase(next.stagingDirectory().filename().string()), 1u);
    const std::map<std::string, std::string> expected = {
        {"CC.dat", "new CC.dat"},   {"GRN.dat", "new GRN.dat"},
        {"GRN.dot", "new GRN.dot"}, {"GRN.tsv", "new GRN.tsv"},
        {"Kentrace.log", "new Kentrace.log"}};
    EXPECT_EQ(after, expected);
    next.abandon();
  }
}

// A failure before the complete mark is written (the data cannot be flushed, the mark cannot be
// made or written) moves nothing into the folder: the earlier set stays, the log is the failed
// run's, and the staging folder goes.
TEST(ResultSet, AFailureBeforeTheMarkLeavesTheEarlierSet) {
  struct Case {
    const char* name;
    FaultySetFiles::Fault fault;
    std::string message;  // {folder} for the output folder, {staging} for the staging folder
  };
  const std::vector<Case> cases = {
      {"the second file's data cannot reach the disk",
       {.kind = "flush", .first = 2, .error = EIO},
       "cannot write {folder}/GRN.dat: Input/output error"},
      {"the mark cannot be created", {.kind = "create", .error = EACCES},
       "cannot create {staging}/.complete: Permission denied"},
      {"the mark cannot be written", {.kind = "create", .error = ENOSPC},
       "cannot write {staging}/.complete: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeEarlierSet(folder.path());
    const std::map<std::string, std::string> earlier = contentsOf(folder.path());
    FaultySetFiles files({c.fault});
    ResultSet set(folder.path(), ResultSet::Scope::WholeSet, files);
    ASSERT_TRUE(set.prepare().ok);
    stageNewSet(set);
    std::string message = c.message;
    if (const auto at = message.find("{folder}"); at != std::string::npos) {
      message.replace(at, 8, folder.path().string());
    }
    if (const auto at = message.find("{staging}"); at != std::string::npos) {
      message.replace(at, 9, set.stagingDirectory().string());
    }
    EXPECT_EQ(set.commit().message, message);
    expectEarlierSetAndFailedLog(folder.path(), earlier);
  }
}

// Where no second name can be made for an earlier file, it is moved aside just before its
// replacement, and the commit succeeds all the same.
TEST(ResultSet, WithoutSecondNamesTheEarlierFilesAreMovedAside) {
  ScratchFolder folder;
  writeEarlierSet(folder.path());
  FaultySetFiles files(
      {{.kind = "link", .first = 1, .last = FaultySetFiles::kEveryLater, .error = EPERM}});
  ResultSet set(folder.path(), ResultSet::Scope::WholeSet, files);
  ASSERT_TRUE(set.prepare().ok);
  stageNewSet(set);
  ASSERT_TRUE(set.commit().ok);
  std::vector<std::string> movedAside;
  for (const FaultySetFiles::Call& call : files.callsOf("rename")) {
    if (call.to.filename().string().starts_with(".replaced-")) {
      movedAside.push_back(call.from.filename().string());
    }
  }
  // GRN.tsv had no earlier file.
  EXPECT_EQ(movedAside, (std::vector<std::string>{"CC.dat", "GRN.dat", "GRN.dot", "Kentrace.log"}));
  const std::map<std::string, std::string> expected = {
      {"CC.dat", "new CC.dat"},   {"GRN.dat", "new GRN.dat"},         {"GRN.dot", "new GRN.dot"},
      {"GRN.tsv", "new GRN.tsv"}, {"Kentrace.log", "new Kentrace.log"}};
  EXPECT_EQ(contentsOf(folder.path()), expected);
}

// Once the set is in place, the files of earlier runs that it replaces by their absence are
// removed: one that cannot be removed is a warning, an earlier failed run's log that cannot be
// removed fails the commit (its name would otherwise stand beside the new set unexplained), and
// the new set stays in place either way.
TEST(ResultSet, FilesOfEarlierRunsThatCannotBeRemovedAreReported) {
  ScratchFolder folder;
  writeEarlierSet(folder.path());
  writeFileBytes(folder.path() / "GRN.stability.tsv", "an earlier run's");
  writeFileBytes(folder.path() / "Kentrace.failed.log", "a failed run before");
  FaultySetFiles files(
      {{.kind = "unlink", .first = 1, .last = FaultySetFiles::kEveryLater, .error = EACCES}});
  ResultSet set(folder.path(), ResultSet::Scope::WholeSet, files);
  ASSERT_TRUE(set.prepare().ok);
  stageNewSet(set);
  const WriteStatus committed = set.commit();
  EXPECT_EQ(committed.message, "cannot remove " + (folder.path() / "Kentrace.failed.log").string() +
                                   ": Permission denied");
  EXPECT_EQ(set.warnings(),
            std::vector<std::string>{"cannot remove " +
                                     (folder.path() / "GRN.stability.tsv").string() +
                                     ", which an earlier run wrote: Permission denied; it does "
                                     "not belong to this run's results"});
  const std::map<std::string, std::string> expected = {
      {"CC.dat", "new CC.dat"},
      {"GRN.dat", "new GRN.dat"},
      {"GRN.dot", "new GRN.dot"},
      {"GRN.tsv", "new GRN.tsv"},
      {"GRN.stability.tsv", "an earlier run's"},
      {"Kentrace.failed.log", "a failed run before"},
      {"Kentrace.log", "new Kentrace.log"}};
  EXPECT_EQ(contentsOf(folder.path()), expected);
}

// A lock file removed while the run held it: the commit moves nothing and leaves the running log
// where it is (another run may be writing it now).
// A commit whose lock file was removed moves nothing; the run's log is kept as the failed run's
// log while the running log's name still leads to it, and left alone once another run's log
// stands there.
TEST(ResultSet, CommitRefusedWhenTheLockWasLost) {
  for (const bool anotherRunsLog : {false, true}) {
    SCOPED_TRACE(anotherRunsLog ? "another run's log at the name" : "this run's log");
    ScratchFolder folder;
    writeEarlierSet(folder.path());
    OutputFolderLock lock;
    ASSERT_TRUE(lock.acquire(folder.path(), std::chrono::milliseconds(0)).ok);
    ResultSet set(folder.path());
    ASSERT_TRUE(set.prepare().ok);
    stageNewSet(set);
    set.claimRunningLog();
    ScratchFolder aside;
    if (anotherRunsLog) {
      fs::rename(set.runningLogPath(), aside.path() / "this run's log");
      writeFileBytes(set.runningLogPath(), "another run's log");
    }
    std::map<std::string, std::string> expected = contentsOf(folder.path());
    expected.erase(set.stagingDirectory().filename().string());
    expected.erase(".kintrace.lock");
    if (!anotherRunsLog) {
      expected["Kentrace.failed.log"] = expected.at("Kentrace.running.log");
      expected.erase("Kentrace.running.log");
    }
    fs::remove(folder.path() / ".kintrace.lock");
    const WriteStatus committed = set.commit(&lock);
    EXPECT_EQ(committed.message,
              lock.stillHeld().message + "; this run's results were not put in place" +
                  (anotherRunsLog ? "" : " and its log is kept as Kentrace.failed.log"));
    EXPECT_EQ(contentsOf(folder.path()), expected);
  }
}

// A folder named like the failed run's log is not ours: a successful commit leaves it and says so.
TEST(ResultSet, AFolderAtTheFailedLogsNameStaysWithAWarning) {
  ScratchFolder folder;
  writeEarlierSet(folder.path());
  fs::create_directory(folder.path() / "Kentrace.failed.log");
  ResultSet set(folder.path());
  ASSERT_TRUE(set.prepare().ok);
  stageNewSet(set);
  ASSERT_TRUE(set.commit().ok);
  EXPECT_EQ(set.warnings(), std::vector<std::string>{(folder.path() / "Kentrace.failed.log").string() +
                                                     " is a folder, not the log of an earlier "
                                                     "failed run; it was left in place"});
  EXPECT_TRUE(fs::is_directory(folder.path() / "Kentrace.failed.log"));
  EXPECT_EQ(readWholeFile(folder.path() / "GRN.dat"), "new GRN.dat");
}

// An interrupted run's set that cannot be completed (a FIFO now stands at one of its names) stops
// the next run at prepare: nothing moves, and no newer set is put beside the half-finished one.
TEST(ResultSet, AnInterruptedSetThatCannotBeCompletedStopsTheNextRun) {
  const ShortScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  writeEarlierSet(folder.path());
  const fs::path interrupted = writeInterruptedSet(folder.path());
  fs::remove(folder.path() / "GRN.dot");
  ASSERT_TRUE(makeSpecialEntry(SpecialEntry::Fifo, folder.path() / "GRN.dot"));
  const std::map<std::string, std::string> before = contentsOf(folder.path());
  const std::map<std::string, std::string> staged = contentsOf(interrupted);

  ResultSet set(folder.path());
  const WriteStatus prepared = set.prepare();
  EXPECT_EQ(prepared.message, "cannot finish putting in place the results of an interrupted run, "
                              "in " + interrupted.string() + ": cannot replace " +
                                  (folder.path() / "GRN.dot").string() +
                                  ": it is a FIFO (named pipe), not a regular file");
  EXPECT_EQ(contentsOf(folder.path()), before);
  EXPECT_EQ(contentsOf(interrupted), staged);
}

// A rename that fails while prepare finishes an interrupted run's set stops the next run; the
// files not yet moved stay in the interrupted run's folder for a later attempt.
TEST(ResultSet, ARenameThatFailsWhileFinishingAnInterruptedSetStopsTheNextRun) {
  ScratchFolder folder;
  writeEarlierSet(folder.path());
  const fs::path interrupted = writeInterruptedSet(folder.path());
  FaultySetFiles files({{.kind = "rename", .first = 2, .error = EACCES}});
  ResultSet set(folder.path(), ResultSet::Scope::WholeSet, files);
  EXPECT_EQ(set.prepare().message,
            "cannot finish putting in place the results of an interrupted run, in " +
                interrupted.string() + ": cannot replace " +
                (folder.path() / "Kentrace.log").string() + ": Permission denied");
  EXPECT_EQ(readWholeFile(folder.path() / "GRN.dot"), "interrupted GRN.dot");
  EXPECT_EQ(contentsOf(interrupted),
            (std::map<std::string, std::string>{
                {".complete", "GRN.dat\nGRN.dot\nKentrace.log\n"},
                {"Kentrace.log", "interrupted Kentrace.log"}}));
}

}  // namespace
}  // namespace kintrace
