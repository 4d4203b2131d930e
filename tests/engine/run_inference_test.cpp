#include "engine/run_inference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data_file_text.h"
#include "engine/data_file_reader.h"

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
            "CountsTooLargeForMemory", {{4, "2000000000"}}, false, RunErrorKind::OutOfMemory, 0}),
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

// Records every call of a run in order as text, copies the results, and asks the run to stop at
// the first call whose text starts with `stopAt` (never when empty).
class StoppingObserver : public RunObserver {
 public:
  explicit StoppingObserver(std::string stopAt = {}) : stopAt_(std::move(stopAt)) {}

  void onProgress(const RunProgress& p) override {
    switch (p.stage) {
      case RunProgress::Stage::DatasetDecomposed:
        record("dataset " + std::to_string(p.dataset));
        break;
      case RunProgress::Stage::CoexpressionDone:
        record("coexpression");
        break;
      case RunProgress::Stage::IterationDone:
        record("iteration " + std::to_string(p.iteration));
        break;
      case RunProgress::Stage::ResultsWritten:
        record("results written");
        break;
    }
  }
  void onProgrammeSolved(int solved, int count) override {
    record("programme " + std::to_string(solved) + " of " + std::to_string(count));
  }
  void onResults(const RunResultsView& view) override {
    record("final network shown");
    names.assign(view.names.begin(), view.names.end());
    network.assign(view.finalNetwork.begin(), view.finalNetwork.end());
    deviation.assign(view.linkDeviation.begin(), view.linkDeviation.end());
    geneCount = view.geneCount;
    variableCount = view.variableCount;
  }
  bool cancelRequested() const override { return stopped_.load(); }

  std::vector<std::string> calls;
  std::vector<std::string> names;
  std::vector<double> network;
  std::vector<double> deviation;
  int geneCount = 0;
  int variableCount = 0;

 private:
  void record(const std::string& call) {
    calls.push_back(call);
    if (!stopAt_.empty() && call.rfind(stopAt_, 0) == 0) stopped_ = true;
  }
  std::string stopAt_;
  std::atomic<bool> stopped_{false};
};

std::size_t countCalls(const std::vector<std::string>& calls, const std::string& prefix) {
  return countStartingWith(calls, prefix);
}

// A run asked to stop ends as cancelled at the next check and leaves the result files of an
// earlier run as they were.
TEST(RunInference, CancelledRunKeepsEarlierResults) {
  struct Case {
    const char* name;
    const char* stopAt;
    const char* firstCallNotMade;  // a call that a finished run makes and this one must not
  };
  const Case cases[] = {
      {"AfterTheFirstDataset", "dataset 1", "dataset 2"},
      {"AfterTheCoexpressionStage", "coexpression", "programme"},
      // One thread: the pass skips every programme after the first.
      {"DuringTheFirstPass", "programme 1 of", "programme 2 of"},
      {"AfterTheFirstIteration", "iteration 1", "iteration 2"},
  };
  // The same run without stopping makes every call of the table.
  {
    ScratchFolder folder;
    StoppingObserver full;
    ASSERT_TRUE(runInto(examplePath, folder.path(), 1, &full).ok());
    for (const Case& c : cases) {
      EXPECT_GT(countCalls(full.calls, c.firstCallNotMade), 0u) << c.name;
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const char* name : resultFiles) folder.write(name, std::string("earlier ") + name);
    StoppingObserver observer(c.stopAt);
    const RunOutcome outcome = runInto(examplePath, folder.path(), 1, &observer);
    EXPECT_EQ(outcome.error, RunErrorKind::Cancelled);
    EXPECT_EQ(outcome.message, "cancelled");
    EXPECT_EQ(countCalls(observer.calls, c.firstCallNotMade), 0u);
    EXPECT_EQ(countCalls(observer.calls, "final network shown"), 0u);
    // The co-expression file is written inside its stage; the later files never are.
    for (const char* name : {"GRN.dat", "GRN.dot"}) {
      EXPECT_EQ(readWholeFile(folder.path() / name), std::string("earlier ") + name);
    }
    if (std::string(c.stopAt) == "dataset 1") {
      EXPECT_EQ(readWholeFile(folder.path() / "CC.dat"), "earlier CC.dat");
    }
  }
}

// Every pass reports its programmes one by one, counted from 1 up to the pass's total, before the
// iteration itself; with two threads the reports still neither overlap nor go backwards.
TEST(RunInference, ReportsEachProgrammeOfAPass) {
  ScratchFolder folder;
  StoppingObserver observer;
  const RunOutcome outcome = runInto(examplePath, folder.path(), 2, &observer);
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  int expected = 1;
  int passes = 0;
  for (const std::string& call : observer.calls) {
    if (call.rfind("programme ", 0) == 0) {
      int solved = 0;
      int count = 0;
      ASSERT_EQ(std::sscanf(call.c_str(), "programme %d of %d", &solved, &count), 2) << call;
      // The example's two datasets have a null space each: one programme per row and dataset.
      EXPECT_EQ(count, 2 * 4);
      EXPECT_EQ(solved, expected) << call;
      ++expected;
    } else if (call.rfind("iteration ", 0) == 0) {
      EXPECT_EQ(expected, 2 * 4 + 1) << call;
      expected = 1;
      ++passes;
    }
  }
  EXPECT_EQ(passes, outcome.iterations);
}

// The results shown to the observer are the network of GRN.dat and deviations whose mean is the
// one the log records.
TEST(RunInference, ShowsTheFinalNetworkAndItsDeviations) {
  ScratchFolder folder;
  StoppingObserver observer;
  const RunOutcome outcome = runInto(examplePath, folder.path(), 1, &observer);
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  EXPECT_EQ(countCalls(observer.calls, "final network shown"), 1u);
  // Shown before the files are written.
  EXPECT_EQ(observer.calls.back(), "results written");
  EXPECT_EQ(observer.calls[observer.calls.size() - 2], "final network shown");
  ASSERT_EQ(observer.variableCount, 4);
  EXPECT_EQ(observer.geneCount, 3);
  ASSERT_EQ(observer.names.size(), 4u);
  EXPECT_EQ(observer.names[0], "geneA    ");
  EXPECT_EQ(observer.names[3], inputRowName(1));

  // GRN.dat holds the rows one after the other.
  std::istringstream grn(readWholeFile(folder.path() / "GRN.dat"));
  std::vector<double> rows;
  for (double value = 0.0; grn >> value;) rows.push_back(value);
  ASSERT_EQ(rows.size(), 16u);
  ASSERT_EQ(observer.network.size(), 16u);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      const double shown = observer.network[j * 4 + i];
      EXPECT_NEAR(shown, rows[i * 4 + j], 1e-6 * std::max(1.0, std::fabs(shown)))
          << i << "," << j;
    }
  }

  ASSERT_EQ(observer.deviation.size(), 16u);
  double sum = 0.0;
  for (double d : observer.deviation) {
    EXPECT_GE(d, 0.0);
    sum += d;
  }
  const std::string prefix = "The Confidence Evaluation ";
  bool found = false;
  for (const std::string& line : logLines(folder.path())) {
    if (line.rfind(prefix, 0) != 0) continue;
    found = true;
    const double loggedMeanDeviation = std::stod(line.substr(prefix.size() + 12, 12));
    EXPECT_NEAR(sum / 16.0, loggedMeanDeviation, 5e-7) << line;
  }
  EXPECT_TRUE(found);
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
