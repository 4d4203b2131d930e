// A run never writes over the file it reads: every way the data file can be one of the files a
// run into the folder replaces or removes (by name, by another spelling, by a hard or symbolic
// link, inside a staging folder) is refused before the folder is touched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "engine/run_inference.h"
#include "test_support/data_file_text.h"

namespace kintrace {
namespace {

namespace fs = std::filesystem;
using testing::readWholeFile;
using testing::ScratchFolder;
using testing::writeFileBytes;

const fs::path examplePath = fs::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";

// Every entry of `folder` with its bytes (a link's target's), or "<folder>".
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    contents[entry.path().filename().string()] =
        entry.is_directory() ? "<folder>" : readWholeFile(entry.path());
  }
  return contents;
}

struct Arrangement {
  const char* name;
  // Puts the data file in place, given the output folder and a folder beside it, and returns the
  // path the run is given.
  std::function<fs::path(const fs::path& out, const fs::path& beside)> arrange;
  const char* entry;  // the output folder's entry that the message names
};

fs::path copied(const fs::path& to) {
  fs::copy_file(examplePath, to);
  return to;
}

TEST(DataFileGuard, ADataFileThatIsOneOfTheFilesARunChangesIsRefusedAndNothingIsTouched) {
  const auto namedAs = [](const char* name) {
    return [name](const fs::path& out, const fs::path&) { return copied(out / name); };
  };
  const Arrangement arrangements[] = {
      {"named CC.dat", namedAs("CC.dat"), "CC.dat"},
      {"named GRN.dat", namedAs("GRN.dat"), "GRN.dat"},
      {"named GRN.tsv", namedAs("GRN.tsv"), "GRN.tsv"},
      {"named GRN.stability.tsv", namedAs("GRN.stability.tsv"), "GRN.stability.tsv"},
      {"named Kentrace.log", namedAs("Kentrace.log"), "Kentrace.log"},
      {"named run.json", namedAs("run.json"), "run.json"},
      {"named Kentrace.running.log", namedAs("Kentrace.running.log"), "Kentrace.running.log"},
      {"named Kentrace.failed.log", namedAs("Kentrace.failed.log"), "Kentrace.failed.log"},
      {"named as the lock file", namedAs(".kintrace.lock"), ".kintrace.lock"},
      {"another spelling",
       [](const fs::path& out, const fs::path&) {
         copied(out / "GRN.dat");
         return out / ".." / out.filename() / "." / "GRN.dat";
       },
       "GRN.dat"},
      {"a hard link at a result name",
       [](const fs::path& out, const fs::path& beside) {
         const fs::path data = copied(beside / "data.dat");
         fs::create_hard_link(data, out / "GRN.deviation.tsv");
         return data;
       },
       "GRN.deviation.tsv"},
      {"a symbolic link to a result file",
       [](const fs::path& out, const fs::path& beside) {
         copied(out / "GRN.dot");
         fs::create_symlink(out / "GRN.dot", beside / "data.dat");
         return beside / "data.dat";
       },
       "GRN.dot"},
      {"a result name that links to the data file",
       [](const fs::path& out, const fs::path& beside) {
         const fs::path data = copied(beside / "data.dat");
         fs::create_symlink(data, out / "GRN.timecourses.tsv");
         return data;
       },
       "GRN.timecourses.tsv"},
      {"inside a folder named like a staging folder",
       [](const fs::path& out, const fs::path&) {
         const fs::path staging = out / ".kintrace-run-0123456789abcdef";
         fs::create_directory(staging);
         ::chmod(staging.c_str(), 0700);
         return copied(staging / "data.dat");
       },
       ".kintrace-run-0123456789abcdef"},
  };
  for (const Arrangement& arrangement : arrangements) {
    SCOPED_TRACE(arrangement.name);
    ScratchFolder folder;
    const fs::path out = folder.path() / "out";
    const fs::path beside = folder.path() / "beside";
    fs::create_directory(out);
    fs::create_directory(beside);
    const fs::path data = arrangement.arrange(out, beside);
    const std::map<std::string, std::string> before = contentsOf(out);

    RunSettings settings;
    settings.outputDirectory = out;
    settings.stability = true;
    const RunOutcome outcome = runInference(data.string(), InferenceParameters{}, settings);
    EXPECT_EQ(outcome.status.kind(), StatusKind::BadDataFile) << outcome.status.message();
    EXPECT_FALSE(outcome.resultsWritten);
    const std::string& message = outcome.status.message();
    EXPECT_NE(message.find("cannot run on the data file " + data.string()), std::string::npos)
        << message;
    EXPECT_NE(message.find((out / arrangement.entry).string()), std::string::npos) << message;
    // No lock, staging folder or log was made, and the data file is as it was.
    EXPECT_EQ(contentsOf(out), before);
    EXPECT_EQ(readWholeFile(data), readWholeFile(examplePath));
  }
}

// A data file beside the results under a name of its own runs as usual, and stays.
TEST(DataFileGuard, ADataFileBesideTheResultsUnderItsOwnNameRuns) {
  ScratchFolder folder;
  const fs::path data = copied(folder.path() / "GRN.dat.txt");
  RunSettings settings;
  settings.outputDirectory = folder.path();
  const RunOutcome outcome = runInference(data.string(), InferenceParameters{}, settings);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
  EXPECT_EQ(readWholeFile(data), readWholeFile(examplePath));
  EXPECT_TRUE(fs::exists(folder.path() / "GRN.dat"));
}

}  // namespace
}  // namespace kintrace
