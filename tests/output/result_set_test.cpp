// The result set of a run: put in place together or not at all, and the leftovers of killed runs
// cleared (or, for a run killed while putting its set in place, finished) by the next run.
#include "output/result_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "record_lines.h"

namespace kintrace {
namespace {

namespace fs = std::filesystem;
using testing::readWholeFile;
using testing::ScratchFolder;
using testing::writeFileBytes;

// Every entry of `folder` with its bytes ("<folder>" for a folder, "-> target" for a link).
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const fs::file_status status = fs::symlink_status(entry.path());
    contents[name] = fs::is_symlink(status)     ? "-> " + fs::read_symlink(entry.path()).string()
                     : fs::is_directory(status) ? "<folder>"
                                                : readWholeFile(entry.path());
  }
  return contents;
}

// An earlier run's set in `folder`.
void writeEarlierSet(const fs::path& folder) {
  for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"}) {
    writeFileBytes(folder / name, std::string("earlier ") + name);
  }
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
  ResultSet set(folder.path());
  ASSERT_TRUE(set.prepare().ok);
  EXPECT_EQ(set.stagingDirectory().parent_path(), folder.path());
  EXPECT_EQ(set.stagingDirectory().filename().string().rfind(".kintrace-run-", 0), 0u);
  stageNewSet(set);
  ASSERT_TRUE(set.commit().ok);

  // The failed log belonged to a run before this one and goes; the staging folder goes.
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
  std::map<std::string, std::string> after = contentsOf(folder.path());
  EXPECT_EQ(after["Kentrace.failed.log"], "new Kentrace.log");
  after.erase("Kentrace.failed.log");
  EXPECT_EQ(after, earlier);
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

// A folder in place of a result file cannot be replaced: the commit stops before anything moves.
TEST(ResultSet, CommitThatCannotReplaceEveryFileMovesNone) {
  ScratchFolder folder;
  writeEarlierSet(folder.path());
  fs::remove(folder.path() / "GRN.dot");
  fs::create_directory(folder.path() / "GRN.dot");
  const std::map<std::string, std::string> earlier = contentsOf(folder.path());
  ResultSet set(folder.path());
  ASSERT_TRUE(set.prepare().ok);
  stageNewSet(set);
  const WriteStatus committed = set.commit();
  EXPECT_FALSE(committed.ok);
  EXPECT_EQ(committed.message,
            "cannot replace " + (folder.path() / "GRN.dot").string() + ": it is a folder");
  std::map<std::string, std::string> after = contentsOf(folder.path());
  EXPECT_EQ(after["Kentrace.failed.log"], "new Kentrace.log");
  after.erase("Kentrace.failed.log");
  EXPECT_EQ(after, earlier);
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
  fs::create_directory(unfinished);
  writeFileBytes(unfinished / "GRN.dat", "killed GRN.dat");
  writeFileBytes(unfinished / ".GRN.dot.00112233aabbccdd.tmp", "half a graph");
  // Killed after CC.dat and GRN.dat were renamed: GRN.dot and the log are still to go.
  const fs::path renaming = folder.path() / ".kintrace-run-fedcba9876543210";
  fs::create_directory(renaming);
  writeFileBytes(renaming / ".complete", "");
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

}  // namespace
}  // namespace kintrace
