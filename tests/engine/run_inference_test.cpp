#include "engine/run_inference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data_file_text.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;

const std::filesystem::path examplePath =
    std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";
const char* const resultFiles[] = {"CC.dat", "GRN.dat", "GRN.dot"};
const char* const closingRecord = "The computation is finished, please check the results file! ";
const char* const warningRecord = " The Number of Experiments is not right!";

// The run log split at its CR LF line ends.
std::vector<std::string> logLines(const std::filesystem::path& folder) {
  const std::string text = readWholeFile(folder / "Kentrace.log");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each pass takes one line up to its CR LF; a last line without one is kept as it is.
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::size_t countStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  std::size_t count = 0;
  for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

class RecordingObserver : public RunObserver {
 public:
  void onProgress(const RunProgress& progress) override { seen.push_back(progress); }
  std::vector<RunProgress> seen;
};

RunOutcome runInto(const std::filesystem::path& dataFile, const std::filesystem::path& folder,
                   int threads = 1, RunObserver* observer = nullptr) {
  RunSettings settings;
  settings.outputDirectory = folder;
  settings.threadCount = threads;
  settings.observer = observer;
  return runInference(dataFile.string(), InferenceParameters{}, settings);
}

TEST(RunInference, RunsTheExampleAndRepeatsItByteForByte) {
  ScratchFolder folder;
  RecordingObserver observer;
  // Trailing blanks of the path are not part of the name.
  RunSettings settings;
  settings.outputDirectory = folder.path();
  settings.threadCount = 1;
  settings.observer = &observer;
  const RunOutcome first =
      runInference(examplePath.string() + "    ", InferenceParameters{}, settings);
  ASSERT_TRUE(first.ok()) << first.message;
  EXPECT_EQ(first.datasetCount, 2);
  EXPECT_EQ(first.geneCount, 3);
  EXPECT_EQ(first.inputCount, 1);
  EXPECT_FALSE(first.experimentCountMismatch);

  const std::vector<std::string> lines = logLines(folder.path());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), closingRecord);
  EXPECT_EQ(countStartingWith(lines, closingRecord), 1u);
  EXPECT_EQ(countStartingWith(lines, warningRecord), 0u);
  // Dataset 1 writes 3 rows and 4 inverse singular values, dataset 2 two rows and 4 values; the
  // weights 4/7 and 3/7 follow.
  ASSERT_GE(lines.size(), 15u);
  EXPECT_EQ(lines[13], "     0.571429");
  EXPECT_EQ(lines[14], "     0.428571");
  // The summary comes from the run: its figures match the records of the log.
  EXPECT_EQ(static_cast<std::size_t>(first.iterations),
            countStartingWith(lines, "The Iteration number is "));
  const std::string countPrefix = "The number of the non zero element ";
  for (const std::string& line : lines) {
    if (line.rfind(countPrefix, 0) == 0) {
      EXPECT_EQ(std::stoi(line.substr(countPrefix.size(), 8)), first.linkCount) << line;
    }
  }

  // Progress: each dataset in order, then co-expression, iterations, and the results last.
  ASSERT_GE(observer.seen.size(), 4u);
  EXPECT_EQ(observer.seen[0].stage, RunProgress::Stage::DatasetDecomposed);
  EXPECT_EQ(observer.seen[0].dataset, 1);
  EXPECT_EQ(observer.seen[1].stage, RunProgress::Stage::DatasetDecomposed);
  EXPECT_EQ(observer.seen[1].dataset, 2);
  EXPECT_EQ(observer.seen[1].datasetCount, 2);
  EXPECT_EQ(observer.seen[2].stage, RunProgress::Stage::CoexpressionDone);
  EXPECT_EQ(observer.seen.back().stage, RunProgress::Stage::ResultsWritten);

  std::vector<std::string> before;
  for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"}) {
    before.push_back(readWholeFile(folder.path() / name));
    EXPECT_FALSE(before.back().empty()) << name;
  }
  const RunOutcome second = runInto(examplePath, folder.path(), 2);
  ASSERT_TRUE(second.ok()) << second.message;
  std::size_t index = 0;
  for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"}) {
    EXPECT_EQ(readWholeFile(folder.path() / name), before[index++]) << name;
  }
}

struct FailingRun {
  const char* name;
  std::map<int, std::string> edits;  // applied to the example; empty with `missing`
  bool missing;                      // run on a file that does not exist
  RunErrorKind kind;
  std::size_t logLinesKept;  // leading lines of the good run's log that the failed run keeps
};

void PrintTo(const FailingRun& run, std::ostream* out) { *out << run.name; }

class FailedRun : public ::testing::TestWithParam<FailingRun> {};

TEST_P(FailedRun, KeepsEarlierResultsAndTheRecordsWrittenSoFar) {
  const FailingRun& failing = GetParam();
  ScratchFolder folder;
  ASSERT_TRUE(runInto(examplePath, folder.path()).ok());
  const std::vector<std::string> goodLog = logLines(folder.path());
  std::vector<std::string> results;
  for (const char* name : resultFiles) results.push_back(readWholeFile(folder.path() / name));

  const std::filesystem::path dataFile =
      failing.missing ? folder.path() / "absent.dat"
                      : folder.write("bad.dat", testing::editedExample(failing.edits));
  const RunOutcome outcome = runInto(dataFile, folder.path());
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error, failing.kind);
  EXPECT_NE(outcome.message.find(dataFile.string()), std::string::npos) << outcome.message;

  for (std::size_t i = 0; i < std::size(resultFiles); ++i) {
    EXPECT_EQ(readWholeFile(folder.path() / resultFiles[i]), results[i]) << resultFiles[i];
  }
  ASSERT_TRUE(std::filesystem::exists(folder.path() / "Kentrace.log"));
  const std::vector<std::string> log = logLines(folder.path());
  ASSERT_LE(failing.logLinesKept, goodLog.size());
  EXPECT_EQ(log, std::vector<std::string>(
                     goodLog.begin(),
                     goodLog.begin() + static_cast<std::ptrdiff_t>(failing.logLinesKept)));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailedRun,
    ::testing::Values(
        FailingRun{"MissingDataFile", {}, true, RunErrorKind::BadDataFile, 0},
        // Dataset 1 is read and logged (3 rows, 4 inverse singular values) before
        // the bad value of dataset 2 is met.
        FailingRun{
            "BadValueInSecondBlock", {{40, "0.15 x 0.05"}}, false, RunErrorKind::BadDataFile, 7},
        FailingRun{
            "CountsTooLargeForMemory", {{4, "2000000000"}}, false, RunErrorKind::BadDataFile, 0}),
    [](const ::testing::TestParamInfo<FailingRun>& row) { return std::string(row.param.name); });

TEST(RunInference, MissingOutputFolderCannotBeWritten) {
  ScratchFolder folder;
  const RunOutcome outcome = runInto(examplePath, folder.path() / "absent");
  EXPECT_EQ(outcome.error, RunErrorKind::CannotWrite);
  EXPECT_NE(outcome.message.find("absent"), std::string::npos) << outcome.message;
}

TEST(RunInference, FailedLogWriteIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ScratchFolder folder;
  // Every write to the log then fails for want of space.
  std::filesystem::create_symlink("/dev/full", folder.path() / "Kentrace.log");
  const RunOutcome outcome = runInto(examplePath, folder.path());
  EXPECT_EQ(outcome.error, RunErrorKind::CannotWrite);
  EXPECT_NE(outcome.message.find("Kentrace.log"), std::string::npos) << outcome.message;
}

// Record order around the experiment-count check: the warning stands after the last dataset's
// records and before the weights, one weight per dataset read, and the weights add up to 1.
TEST(RunInference, ExperimentCountWarningPrecedesTheWeights) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t datasetLogLines;  // log lines of all dataset records
    std::vector<double> weights;
  };
  const std::vector<Case> cases = {
      // Blocks of 4 and 3 experiments where 8 are declared.
      {"ExampleDeclaringOneMore", testing::editedExample({{6, "8"}}), 13, {4.0 / 7, 3.0 / 7}},
      // Two of three declared blocks, each of 3 experiments and N = 4: 2 rows + 4 values each.
      {"BlockMissing", testing::generatedFile(3, 2, 3, 1, 3), 12, {0.5, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const RunOutcome outcome = runInto(folder.write("data.dat", c.text), folder.path());
    ASSERT_TRUE(outcome.ok()) << outcome.message;
    EXPECT_TRUE(outcome.experimentCountMismatch);
    EXPECT_EQ(outcome.datasetCount, static_cast<int>(c.weights.size()));
    const std::vector<std::string> lines = logLines(folder.path());
    ASSERT_GT(lines.size(), c.datasetLogLines + c.weights.size() + 1);
    EXPECT_EQ(countStartingWith(lines, warningRecord), 1u);
    EXPECT_EQ(lines[c.datasetLogLines], warningRecord);
    double sum = 0.0;
    for (std::size_t k = 0; k < c.weights.size(); ++k) {
      const std::string& line = lines[c.datasetLogLines + 1 + k];
      ASSERT_EQ(line.size(), 13u) << line;
      const double logged = std::stod(line);
      EXPECT_NEAR(logged, c.weights[k], 5e-7) << line;
      sum += logged;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // The line after the weights belongs to the joint stage, not to another weight.
    EXPECT_NE(lines[c.datasetLogLines + 1 + c.weights.size()].size(), 13u);
    EXPECT_EQ(lines.back(), closingRecord);
  }
}

TEST(RunInference, RunsEightDatasets) {
  ScratchFolder folder;
  const RunOutcome outcome =
      runInto(folder.write("eight.dat", testing::generatedFile(8, 8, 3, 1, 3)), folder.path());
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  EXPECT_EQ(outcome.datasetCount, 8);
  EXPECT_FALSE(outcome.experimentCountMismatch);
  const std::vector<std::string> lines = logLines(folder.path());
  // Each dataset: 2 rows of 4 transformed values and 4 inverse singular values; then 8 weights.
  ASSERT_GT(lines.size(), 56u);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(lines[48 + k], "     0.125000");
  EXPECT_EQ(lines.back(), closingRecord);
  for (const char* name : resultFiles) {
    EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
  }
}

}  // namespace
}  // namespace kintrace
