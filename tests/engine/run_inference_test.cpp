// Whole runs through runInference: what a run leaves in its output folder on success, failure,
// cancellation and contention, and the bundled example checked against figures derived by other
// means.
#include "engine/run_inference.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_support/data_file_text.h"
#include "engine/data_file_reader.h"
#include "output/file_formats.h"
#include "small_linear_algebra.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::Rows;
using testing::ScratchFolder;

const std::filesystem::path examplePath =
    std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";
const char* const closingRecord = "The computation is finished, please check the results file! ";
const char* const warningRecord = " The Number of Experiments is not right!";

// A log of `folder` split at its CR LF line ends.
std::vector<std::string> logLines(const std::filesystem::path& folder,
                                  const char* name = "Kentrace.log") {
  const std::string text = readWholeFile(folder / name);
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
  RunSettings settings;
  settings.outputDirectory = folder.path();
  settings.threadCount = 1;
  settings.observer = &observer;
  // The path is taken as given: trailing blanks are part of the name (the window strips its
  // fixed-width field itself).
  const RunOutcome padded =
      runInference(examplePath.string() + "    ", InferenceParameters{}, settings);
  EXPECT_EQ(padded.status.kind(), StatusKind::BadDataFile) << padded.status.message();
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  const RunOutcome first = runInference(examplePath.string(), InferenceParameters{}, settings);
  ASSERT_TRUE(first.ok()) << first.status.message();
  EXPECT_EQ(first.summary.datasetCount, 2);
  EXPECT_EQ(first.summary.geneCount, 3);
  EXPECT_EQ(first.summary.inputCount, 1);
  EXPECT_FALSE(first.summary.experimentCountMismatch);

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
  EXPECT_EQ(static_cast<std::size_t>(first.summary.iterations),
            countStartingWith(lines, "The Iteration number is "));
  const std::string countPrefix = "The number of the non zero element ";
  for (const std::string& line : lines) {
    if (line.rfind(countPrefix, 0) == 0) {
      EXPECT_EQ(std::stoi(line.substr(countPrefix.size(), 8)), first.summary.linkCount) << line;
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
  for (const char* name : resultFileNames) {
    before.push_back(readWholeFile(folder.path() / name));
    EXPECT_EQ(before.back().empty(), writtenOnlyOnRequest(name)) << name;
  }
  const RunOutcome second = runInto(examplePath, folder.path(), 2);
  ASSERT_TRUE(second.ok()) << second.status.message();
  std::size_t index = 0;
  for (const char* name : resultFileNames) {
    EXPECT_EQ(readWholeFile(folder.path() / name), before[index++]) << name;
  }
}

// Records every stage report with the thread it came from.
class StageRecorder : public RunObserver {
 public:
  void onProgress(const RunProgress& /*progress*/) override {}
  void onStage(const StageProgress& progress) override {
    std::lock_guard lock(mutex_);
    stages.push_back(progress);
  }
  std::vector<StageProgress> stages;

 private:
  std::mutex mutex_;
};

TEST(RunInference, ReportsEveryStageInOrderWithItsCounts) {
  using Stage = StageProgress::Stage;
  for (const int threads : {1, 3}) {
    ScratchFolder folder;
    StageRecorder recorder;
    ASSERT_TRUE(runInto(examplePath, folder.path(), threads, &recorder).ok());
    const std::vector<StageProgress>& seen = recorder.stages;
    // The stages' first reports, in the order a run goes through them: the header and the first
    // block read, each of the two blocks decomposed, the scores and CC.dat, at least one pass of programmes and
    // consensus, the final figures and the five files of the network.
    std::vector<Stage> order;
    for (const StageProgress& step : seen) {
      if (order.empty() || order.back() != step.stage) order.push_back(step.stage);
    }
    ASSERT_GE(order.size(), 10u) << threads << " threads";
    const std::vector<Stage> start{Stage::Reading,       Stage::Decomposition, Stage::Reading,
                                   Stage::Decomposition, Stage::Coexpression,  Stage::Writing,
                                   Stage::Programmes,    Stage::Consensus};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), order.begin())) << threads << " threads";
    EXPECT_EQ(order[order.size() - 2], Stage::FinalFigures);
    EXPECT_EQ(order.back(), Stage::Writing);
    // The example has 3 genes: 6 pairs, the last report counting all of them; counts never fall.
    long long lastScored = -1;
    for (const StageProgress& step : seen) {
      if (step.stage != Stage::Coexpression) continue;
      EXPECT_EQ(step.total, 6);
      EXPECT_GE(step.done, lastScored);
      lastScored = step.done;
    }
    EXPECT_EQ(lastScored, 6);
    // A pass of the two courses' programmes, 4 rows each.
    for (const StageProgress& step : seen) {
      if (step.stage == Stage::Programmes) {
        EXPECT_EQ(step.total, 8);
      }
    }
    // The network's five files, one report before each.
    std::vector<std::string> files;
    for (std::size_t at = seen.size() - 5; at < seen.size(); ++at) {
      EXPECT_EQ(seen[at].done, static_cast<long long>(files.size()));
      EXPECT_EQ(seen[at].total, 5);
      files.emplace_back(seen[at].file);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"GRN.dat", "GRN.dot", "GRN.tsv",
                                               "GRN.deviation.tsv", "GRN.timecourses.tsv"}));
  }
}

// The files of `folder` by name, to compare a whole folder before and after.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    contents[name] = entry.is_directory() ? "<folder>" : readWholeFile(entry.path());
  }
  return contents;
}

struct FailingRun {
  const char* name;
  std::map<int, std::string> edits;  // applied to the example; empty with `missing`
  bool missing;                      // run on a file that does not exist
  StatusKind kind;
  std::size_t logLinesKept;  // leading lines of the good run's log that the failed log holds
};

void PrintTo(const FailingRun& run, std::ostream* out) { *out << run.name; }

class FailedRun : public ::testing::TestWithParam<FailingRun> {};

// A failed run after a good one: the good run's four files stay byte for byte, and the failed
// run's log, the records written so far and then the message that stopped it, is kept beside them.
// A data file that cannot be opened touches nothing at all.
TEST_P(FailedRun, KeepsEarlierFilesAndItsOwnLogBesideThem) {
  const FailingRun& failing = GetParam();
  ScratchFolder folder;
  ASSERT_TRUE(runInto(examplePath, folder.path()).ok());
  const std::vector<std::string> goodLog = logLines(folder.path());
  const std::filesystem::path dataFile =
      failing.missing ? folder.path() / "absent.dat"
                      : folder.write("bad.dat", testing::editedExample(failing.edits));
  const std::map<std::string, std::string> before = folderContents(folder.path());

  const RunOutcome outcome = runInto(dataFile, folder.path());
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.status.kind(), failing.kind);
  EXPECT_NE(outcome.status.message().find(dataFile.string()), std::string::npos)
      << outcome.status.message();

  std::map<std::string, std::string> after = folderContents(folder.path());
  if (failing.missing) {
    EXPECT_EQ(after, before);
    return;
  }
  ASSERT_EQ(after.count("Kentrace.failed.log"), 1u);
  const std::vector<std::string> failedLog = logLines(folder.path(), "Kentrace.failed.log");
  ASSERT_LE(failing.logLinesKept, goodLog.size());
  std::vector<std::string> expected(
      goodLog.begin(), goodLog.begin() + static_cast<std::ptrdiff_t>(failing.logLinesKept));
  expected.push_back("The run stopped: " + outcome.status.message());
  EXPECT_EQ(failedLog, expected);
  after.erase("Kentrace.failed.log");
  EXPECT_EQ(after, before);  // the earlier log and results, and nothing left behind
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailedRun,
    ::testing::Values(
        FailingRun{"MissingDataFile", {}, true, StatusKind::BadDataFile, 0},
        // Dataset 1 is read and logged (3 rows, 4 inverse singular values) before
        // the bad value of dataset 2 is met.
        FailingRun{
            "BadValueInSecondBlock", {{40, "0.15 x 0.05"}}, false, StatusKind::BadDataFile, 7},
        FailingRun{
            "CountsTooLargeForMemory", {{4, "2000000000"}}, false, StatusKind::BadDataFile, 0}),
    [](const ::testing::TestParamInfo<FailingRun>& row) { return std::string(row.param.name); });

TEST(RunInference, MissingOutputFolderCannotBeWritten) {
  ScratchFolder folder;
  const RunOutcome outcome = runInto(examplePath, folder.path() / "absent");
  EXPECT_EQ(outcome.status.kind(), StatusKind::CannotWrite);
  EXPECT_NE(outcome.status.message().find("absent"), std::string::npos) << outcome.status.message();
}

// A file of the run that cannot be written (here: a file size limit of 200 bytes, in a child
// process; CC.dat is the first file to pass it) fails the run with a message naming the file and
// the reason, and the earlier set stays.
TEST(RunInference, FailedLogWriteIsReported) {
  ScratchFolder folder;
  ASSERT_TRUE(runInto(examplePath, folder.path()).ok());
  const std::map<std::string, std::string> before = folderContents(folder.path());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const rlimit limit{200, 200};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const RunOutcome outcome = runInto(examplePath, folder.path());
    const std::string& message = outcome.status.message();
    const bool reported = outcome.status.kind() == StatusKind::CannotWrite &&
                          message.find("CC.dat: File too large") != std::string::npos;
    if (!reported) std::fprintf(stderr, "outcome: %s\n", message.c_str());
    ::_exit(reported ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported as such";
  std::map<std::string, std::string> after = folderContents(folder.path());
  EXPECT_EQ(after.erase("Kentrace.failed.log"), 1u);
  EXPECT_EQ(after, before);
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
    ASSERT_TRUE(outcome.ok()) << outcome.status.message();
    EXPECT_TRUE(outcome.summary.experimentCountMismatch);
    EXPECT_EQ(outcome.summary.datasetCount, static_cast<int>(c.weights.size()));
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
// the first call whose text starts with `stopAt` (never when empty), or, with `checksLater` > 0,
// at the run's checksLater-th question after that call. Counts the run's questions
// (cancelRequested) made before each recorded call.
class StoppingObserver : public RunObserver {
 public:
  explicit StoppingObserver(std::string stopAt = {}, int checksLater = 0)
      : stopAt_(std::move(stopAt)), checksLater_(checksLater) {}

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
  bool cancelRequested() const override {
    ++checks_;
    if (armed_.load() && --checksLeft_ == 0) stopped_ = true;
    return stopped_.load();
  }

  std::vector<std::string> calls;
  std::vector<int> checksBefore;  // checksBefore[c]: questions asked before calls[c]
  std::vector<std::string> names;
  std::vector<double> network;
  std::vector<double> deviation;
  int geneCount = 0;
  int variableCount = 0;

 private:
  void record(const std::string& call) {
    calls.push_back(call);
    checksBefore.push_back(checks_.load());
    if (stopAt_.empty() || call.rfind(stopAt_, 0) != 0 || armed_.load()) return;
    if (checksLater_ == 0) {
      stopped_ = true;
    } else {
      checksLeft_ = checksLater_;
      armed_ = true;
    }
  }
  std::string stopAt_;
  int checksLater_;
  mutable std::atomic<bool> stopped_{false};
  mutable std::atomic<bool> armed_{false};
  mutable std::atomic<int> checksLeft_{0};
  mutable std::atomic<int> checks_{0};
};

std::size_t countCalls(const std::vector<std::string>& calls, const std::string& prefix) {
  return countStartingWith(calls, prefix);
}

// A run asked to stop ends as cancelled at the next check: every file of the earlier run stays
// byte for byte, and the cancelled run's log, ending with a record that says it was cancelled, is
// kept beside them as Kentrace.failed.log.
TEST(RunInference, CancelledRunKeepsEarlierResults) {
  struct Case {
    const char* name;
    const char* stopAt;
    int checksLater;               // stop at this question after the call (0: at the call)
    const char* firstCallNotMade;  // a call that a finished run makes and this one must not
  };
  const Case cases[] = {
      {"AfterTheFirstDataset", "dataset 1", 0, "dataset 2"},
      // The third question after the last dataset is the co-expression stage's first: one after
      // the dataset, one after the weights.
      {"InsideTheCoexpressionStage", "dataset 2", 3, "coexpression"},
      {"AfterTheCoexpressionStage", "coexpression", 0, "programme"},
      // One thread: the pass skips every programme after the first.
      {"DuringTheFirstPass", "programme 1 of", 0, "programme 2 of"},
      {"AfterTheFirstIteration", "iteration 1", 0, "iteration 2"},
  };
  // The same run without stopping makes every call of the table, and the co-expression stage
  // asks at least once per pair of the example's three genes (six pairs) besides the questions
  // around it.
  {
    ScratchFolder folder;
    StoppingObserver full;
    ASSERT_TRUE(runInto(examplePath, folder.path(), 1, &full).ok());
    for (const Case& c : cases) {
      EXPECT_GT(countCalls(full.calls, c.firstCallNotMade), 0u) << c.name;
    }
    const auto at = [&](const std::string& call) {
      return static_cast<std::size_t>(
          std::find(full.calls.begin(), full.calls.end(), call) - full.calls.begin());
    };
    ASSERT_EQ(at("coexpression"), at("dataset 2") + 1);
    EXPECT_GE(full.checksBefore[at("coexpression")] - full.checksBefore[at("dataset 2")], 2 + 6);
  }
  const std::string earlierLog = "earlier Kentrace.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const char* name : resultFileNames) folder.write(name, std::string("earlier ") + name);
    folder.write("Kentrace.log", earlierLog);
    const std::map<std::string, std::string> before = folderContents(folder.path());
    StoppingObserver observer(c.stopAt, c.checksLater);
    const RunOutcome outcome = runInto(examplePath, folder.path(), 1, &observer);
    EXPECT_EQ(outcome.status.kind(), StatusKind::Cancelled);
    EXPECT_EQ(outcome.status.message(), "cancelled");
    EXPECT_EQ(countCalls(observer.calls, c.firstCallNotMade), 0u);
    EXPECT_EQ(countCalls(observer.calls, "final network shown"), 0u);

    std::map<std::string, std::string> after = folderContents(folder.path());
    ASSERT_EQ(after.count("Kentrace.failed.log"), 1u);
    const std::vector<std::string> log = logLines(folder.path(), "Kentrace.failed.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "The run stopped: cancelled; no result file in this folder was replaced");
    after.erase("Kentrace.failed.log");
    after.erase(".kintrace.lock");  // taken by the run, kept between runs
    EXPECT_EQ(after, before);
  }
}

// Every pass reports its programmes one by one, counted from 1 up to the pass's total, before the
// iteration itself; with two threads the reports still neither overlap nor go backwards.
TEST(RunInference, ReportsEachProgrammeOfAPass) {
  ScratchFolder folder;
  StoppingObserver observer;
  const RunOutcome outcome = runInto(examplePath, folder.path(), 2, &observer);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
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
  EXPECT_EQ(passes, outcome.summary.iterations);
}

// The results shown to the observer are the network of GRN.dat and deviations whose mean is the
// one the log records.
TEST(RunInference, ShowsTheFinalNetworkAndItsDeviations) {
  ScratchFolder folder;
  StoppingObserver observer;
  const RunOutcome outcome = runInto(examplePath, folder.path(), 1, &observer);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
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

  // GRN.deviation.tsv holds the shown deviations exactly, row i for the links into variable i.
  std::istringstream table(readWholeFile(folder.path() / "GRN.deviation.tsv"));
  std::string line;
  std::getline(table, line);
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(std::getline(table, line));
    std::istringstream cells(line);
    std::string cell;
    std::getline(cells, cell, '\t');
    for (std::size_t j = 0; j < 4; ++j) {
      ASSERT_TRUE(std::getline(cells, cell, '\t'));
      EXPECT_EQ(std::strtod(cell.c_str(), nullptr), observer.deviation[j * 4 + i]) << i << "," << j;
    }
  }
}

TEST(RunInference, RunsEightDatasets) {
  ScratchFolder folder;
  const RunOutcome outcome =
      runInto(folder.write("eight.dat", testing::generatedFile(8, 8, 3, 1, 3)), folder.path());
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
  EXPECT_EQ(outcome.summary.datasetCount, 8);
  EXPECT_FALSE(outcome.summary.experimentCountMismatch);
  const std::vector<std::string> lines = logLines(folder.path());
  // Each dataset: 2 rows of 4 transformed values and 4 inverse singular values; then 8 weights.
  ASSERT_GT(lines.size(), 56u);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(lines[48 + k], "     0.125000");
  EXPECT_EQ(lines.back(), closingRecord);
  for (const char* name : resultFileNames) {
    EXPECT_EQ(std::filesystem::exists(folder.path() / name), !writtenOnlyOnRequest(name)) << name;
  }
}

// Raises SIGKILL at the `count`-th report of `stage`; with a `count` of 0, when the final network
// is shown (before the result files are written).
class KillingObserver : public RunObserver {
 public:
  KillingObserver(RunProgress::Stage stage, int count) : stage_(stage), left_(count) {}
  void onProgress(const RunProgress& progress) override {
    if (progress.stage == stage_ && --left_ == 0) std::raise(SIGKILL);
  }
  void onResults(const RunResultsView& /*results*/) override {
    if (left_ == 0) std::raise(SIGKILL);
  }

 private:
  RunProgress::Stage stage_;
  int left_;
};

struct KillPoint {
  const char* name;
  RunProgress::Stage stage;
  int count;
};

// A run killed at several points (in a child process) leaves the earlier run's files byte for
// byte, and the next run removes what the killed one left. The killed run reads a data file whose
// results differ from the earlier run's, so a file of its set put in place would show.
TEST(RunInference, KilledRunLeavesTheEarlierSetAndTheNextRunClearsItsLeftovers) {
  const KillPoint points[] = {
      {"SecondDatasetRead", RunProgress::Stage::DatasetDecomposed, 2},
      {"AfterCoexpression", RunProgress::Stage::CoexpressionDone, 1},
      {"DuringJointStage", RunProgress::Stage::IterationDone, 1},
      {"WhenTheResultsAreKnown", RunProgress::Stage::ResultsWritten, 0},
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.name);
    ScratchFolder folder;
    const std::filesystem::path other =
        folder.write("other.dat", testing::editedExample({{26, "0.30 0.15 0.25 -0.05"}}));
    ASSERT_TRUE(runInto(examplePath, folder.path()).ok());
    const std::map<std::string, std::string> before = folderContents(folder.path());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillingObserver killer(point.stage, point.count);
      runInto(other, folder.path(), 1, &killer);
      ::_exit(3);  // the kill point was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    std::map<std::string, std::string> after = folderContents(folder.path());
    for (const char* name : resultFileNames) {
      if (writtenOnlyOnRequest(name)) {
        EXPECT_EQ(after.count(name), 0u) << name;
        continue;
      }
      EXPECT_EQ(after[name], before.at(name)) << name;
    }
    // The killed run's leftovers: its running log and its staging folder, recognisable by name.
    EXPECT_EQ(after.erase("Kentrace.running.log"), 1u);
    std::size_t stagingFolders = 0;
    for (auto entry = after.begin(); entry != after.end();) {
      const bool staging = entry->first.rfind(".kintrace-run-", 0) == 0;
      stagingFolders += staging ? 1 : 0;
      entry = staging ? after.erase(entry) : std::next(entry);
    }
    EXPECT_EQ(stagingFolders, 1u);
    EXPECT_EQ(after, before);

    // The next run (here one that fails on a bad value) starts by removing the leftovers.
    const std::filesystem::path bad =
        folder.write("bad.dat", testing::editedExample({{40, "0.15 x 0.05"}}));
    ASSERT_FALSE(runInto(bad, folder.path()).ok());
    after = folderContents(folder.path());
    EXPECT_EQ(after.erase("Kentrace.failed.log"), 1u);
    after.erase("bad.dat");
    EXPECT_EQ(after, before);
  }
}

// Levels so large that the dynamics overflow (2^1000 and more) never reach the results: the run
// ends with an error, whichever check refuses them first (the reader, or the check of every number
// before the files are put in place), and the earlier four files stay.
TEST(RunInference, OverflowingLevelsNeverReachTheResults) {
  ScratchFolder folder;
  ASSERT_TRUE(runInto(examplePath, folder.path()).ok());
  const std::map<std::string, std::string> before = folderContents(folder.path());
  const std::filesystem::path huge =
      folder.write("huge.dat", testing::editedExample({{26, "1000 1001 1002 1003"}}));
  const RunOutcome outcome = runInto(huge, folder.path());
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.status.kind() == StatusKind::NotFinite ||
              outcome.status.kind() == StatusKind::BadDataFile)
      << outcome.status.message();
  std::map<std::string, std::string> after = folderContents(folder.path());
  after.erase("huge.dat");
  after.erase("Kentrace.failed.log");
  EXPECT_EQ(after, before);
  if (outcome.status.kind() == StatusKind::NotFinite) {
    EXPECT_NE(outcome.status.message().find("is not a finite number; no result file was replaced"),
              std::string::npos)
        << outcome.status.message();
    EXPECT_EQ(logLines(folder.path(), "Kentrace.failed.log").back(),
              "The run stopped: " + outcome.status.message());
  }
}

// A symbolic link in place of the log, the logs of a failed or running run, or a result file is
// replaced, never followed: the files the links point at keep their bytes, whether the run fails
// or succeeds. A link in place of the lock file is refused.
TEST(RunInference, LinksInTheOutputFolderAreNeverFollowed) {
  const char* const linkedNames[] = {"Kentrace.log", "Kentrace.running.log", "Kentrace.failed.log",
                                     "CC.dat",       "GRN.dat",              "GRN.dot"};
  ScratchFolder elsewhere;
  ScratchFolder folder;
  const std::filesystem::path bad =
      elsewhere.write("bad.dat", testing::editedExample({{40, "0.15 x 0.05"}}));
  for (const char* name : linkedNames) {
    elsewhere.write(std::string("target-") + name, std::string("precious ") + name);
    std::filesystem::create_symlink(elsewhere.path() / (std::string("target-") + name),
                                    folder.path() / name);
  }
  const auto targetsUntouched = [&] {
    for (const char* name : linkedNames) {
      EXPECT_EQ(readWholeFile(elsewhere.path() / (std::string("target-") + name)),
                std::string("precious ") + name)
          << name;
    }
  };

  const RunOutcome failed = runInto(bad, folder.path());
  ASSERT_EQ(failed.status.kind(), StatusKind::BadDataFile);
  targetsUntouched();
  EXPECT_TRUE(std::filesystem::is_regular_file(
      std::filesystem::symlink_status(folder.path() / "Kentrace.failed.log")));

  ASSERT_TRUE(runInto(examplePath, folder.path()).ok());
  targetsUntouched();
  ScratchFolder reference;
  ASSERT_TRUE(runInto(examplePath, reference.path()).ok());
  for (const char* name : resultFileNames) {
    EXPECT_EQ(std::filesystem::is_regular_file(
                  std::filesystem::symlink_status(folder.path() / name)),
              !writtenOnlyOnRequest(name))
        << name;
    EXPECT_EQ(readWholeFile(folder.path() / name), readWholeFile(reference.path() / name)) << name;
  }
  // The successful run stands for the folder now: the failed run's log went with it.
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::symlink_status(folder.path() / "Kentrace.failed.log")));

  ScratchFolder locked;
  elsewhere.write("target-lock", "precious lock");
  std::filesystem::create_symlink(elsewhere.path() / "target-lock", locked.path() / ".kintrace.lock");
  const RunOutcome refused = runInto(examplePath, locked.path());
  EXPECT_EQ(refused.status.kind(), StatusKind::CannotWrite);
  EXPECT_NE(refused.status.message().find("symbolic link"), std::string::npos)
      << refused.status.message();
  EXPECT_EQ(readWholeFile(elsewhere.path() / "target-lock"), "precious lock");
  EXPECT_EQ(folderContents(locked.path()).size(), 1u);  // nothing but the link
}

// Holds a run at the end of its co-expression stage until released.
class GateObserver : public RunObserver {
 public:
  void onProgress(const RunProgress& progress) override {
    if (progress.stage != RunProgress::Stage::CoexpressionDone) return;
    std::unique_lock<std::mutex> lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  void waitUntilReached() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return reached_; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

// The example's run into a folder, held at the end of its co-expression stage (so that its lock,
// staging folder and running log exist) until `finish`.
class HeldExampleRun {
 public:
  explicit HeldExampleRun(const std::filesystem::path& folder)
      : thread_([this, folder] { outcome_ = runInto(examplePath, folder, 1, &gate_); }) {
    gate_.waitUntilReached();
  }
  ~HeldExampleRun() {
    if (thread_.joinable()) finish();
  }
  const RunOutcome& finish() {
    gate_.release();
    thread_.join();
    return outcome_;
  }

 private:
  GateObserver gate_;
  RunOutcome outcome_;
  std::thread thread_;
};

// A data file in `folder` that gives results other than the example's.
std::filesystem::path writeOtherExample(const ScratchFolder& folder) {
  return folder.write("other.dat", testing::editedExample({{26, "0.30 0.15 0.25 -0.05"}}));
}

// Every result file in `folder` is the one that a run on `dataFile` alone writes.
void expectTheResultsOf(const std::filesystem::path& dataFile,
                        const std::filesystem::path& folder) {
  ScratchFolder reference;
  ASSERT_TRUE(runInto(dataFile, reference.path()).ok());
  for (const char* name : resultFileNames) {
    EXPECT_EQ(readWholeFile(folder / name), readWholeFile(reference.path() / name)) << name;
  }
}

// Two runs into one folder: while the first holds the folder, a second that may not wait ends at
// once and touches nothing; one that may wait starts when the first has finished, and the folder
// then holds the second run's whole set.
TEST(RunInference, SecondRunIntoABusyFolderWaitsOrEndsAtOnce) {
  ScratchFolder folder;
  const std::filesystem::path other = writeOtherExample(folder);
  HeldExampleRun firstRun(folder.path());
  const std::map<std::string, std::string> during = folderContents(folder.path());

  const RunOutcome refused = runInto(other, folder.path());
  EXPECT_EQ(refused.status.kind(), StatusKind::CannotWrite);
  EXPECT_NE(refused.status.message().find("another run (process " + std::to_string(::getpid()) +
                                          ") is writing into " + folder.path().string()),
            std::string::npos)
      << refused.status.message();
  EXPECT_EQ(folderContents(folder.path()), during);

  std::atomic<int> waits{0};
  RunOutcome second;
  std::thread secondRun([&] {
    RunSettings settings;
    settings.outputDirectory = folder.path();
    settings.threadCount = 1;
    settings.outputFolderWait = std::chrono::minutes(10);
    settings.beforeWaiting = [&] { ++waits; };
    second = runInference(other.string(), InferenceParameters{}, settings);
  });
  // The second run announces that it waits before it blocks; then the first may finish.
  for (int poll = 0; poll < 6000 && waits.load() == 0; ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(waits.load(), 1);
  const RunOutcome first = firstRun.finish();
  secondRun.join();
  ASSERT_TRUE(first.ok()) << first.status.message();
  ASSERT_TRUE(second.ok()) << second.status.message();
  expectTheResultsOf(other, folder.path());
}

// The lock file removed while a run holds it lets a second run take the folder: the second run
// leaves the first run's staging folder alone and puts its own set in place; the first run then
// notices at its commit that its lock is gone and replaces nothing.
TEST(RunInference, ALockRemovedMidRunIsNoticedAtCommit) {
  ScratchFolder folder;
  const std::filesystem::path other = writeOtherExample(folder);
  HeldExampleRun firstRun(folder.path());
  std::filesystem::remove(folder.path() / ".kintrace.lock");

  const RunOutcome second = runInto(other, folder.path());
  ASSERT_TRUE(second.ok()) << second.status.message();
  // The first run's staging folder is still there beside the second run's set.
  std::map<std::string, std::string> secondSet = folderContents(folder.path());
  EXPECT_EQ(std::erase_if(secondSet, [](const auto& entry) {
              return entry.first.starts_with(".kintrace-run-") && entry.second == "<folder>";
            }),
            1u);
  const RunOutcome first = firstRun.finish();
  EXPECT_EQ(first.status.kind(), StatusKind::CannotWrite);
  EXPECT_EQ(first.status.message(),
            "the lock file " + (folder.path() / ".kintrace.lock").string() +
                " was removed or replaced while this run held it, so another run may be writing "
                "into " + folder.path().string() + "; this run's results were not put in place");
  EXPECT_EQ(folderContents(folder.path()), secondSet);
  expectTheResultsOf(other, folder.path());
}

// The bundled example checked against figures derived here by other means, the layout of every
// file it writes, the order of its log records, and identical files whatever the number of
// threads.

// Numbers of the final network as logged: the N rows after the heading, blank-separated.
std::vector<std::vector<double>> loggedFinalNetwork(const std::vector<std::string>& lines, int n) {
  std::vector<std::vector<double>> rows;
  std::size_t l = 0;
  while (l < lines.size() && lines[l] != " The final strength and influence of genes matrix") ++l;
  ++l;
  const std::size_t linesPerRow = static_cast<std::size_t>((n + 2) / 3);
  for (int i = 0; i < n; ++i, l += linesPerRow) {
    std::string text;
    for (std::size_t part = 0; part < linesPerRow && l + part < lines.size(); ++part)
      text += lines[l + part] + " ";
    std::istringstream in(text);
    std::vector<double> row;
    double value = 0.0;
    while (in >> value) row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

// Lines of a file; every line must end with CR LF (checked).
std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "last line without a line end";
    if (end == std::string::npos) break;
    EXPECT_TRUE(end > start && bytes[end - 1] == '\r') << "line without CR: "
                                                       << bytes.substr(start, end - start);
    lines.push_back(bytes.substr(start, end - start - 1));
    start = end + 1;
  }
  return lines;
}

double numberAfter(const std::string& line, const std::string& label) {
  EXPECT_EQ(line.rfind(label, 0), 0u) << line;
  return std::stod(line.substr(label.size()));
}

// Per dataset of the example: A (rows 1..m-1 of 2^values, one row per time) and the rates.
struct ExampleDataset {
  Rows a;
  Rows rates;  // N x (m - 1)
  double weight;
};

std::vector<ExampleDataset> exampleDatasets() {
  const Rows values1{{0.10, 0.35, 0.20, -0.15}, {-0.20, -0.05, 0.30, 0.25},
                     {0.00, 0.40, 0.10, -0.30}, {1, 1, 0, 0}};
  const Rows values2{{0.05, 0.25, -0.10}, {0.15, -0.20, 0.05}, {-0.25, 0.10, 0.35}, {0, 1, 1}};
  const std::vector<double> times1{0, 1, 2, 3};
  const std::vector<double> times2{0, 2, 4};
  std::vector<ExampleDataset> result;
  for (int k = 0; k < 2; ++k) {
    const Rows& values = k == 0 ? values1 : values2;
    const std::vector<double>& times = k == 0 ? times1 : times2;
    const std::size_t m = times.size();
    ExampleDataset d;
    d.a.assign(m - 1, std::vector<double>(4));
    d.rates.assign(4, std::vector<double>(m - 1));
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 0; j + 1 < m; ++j) {
        d.a[j][i] = std::pow(2.0, values[i][j]);
        d.rates[i][j] =
            (std::pow(2.0, values[i][j + 1]) - std::pow(2.0, values[i][j])) / (times[j + 1] - times[j]);
      }
    d.weight = static_cast<double>(m) / 7.0;
    result.push_back(d);
  }
  return result;
}

struct ExampleRun {
  ScratchFolder folder;
  RunOutcome outcome;
  std::string log;
  std::vector<std::string> logLines;

  explicit ExampleRun(int threads = 1) {
    RunSettings settings;
    settings.outputDirectory = folder.path();
    settings.threadCount = threads;
    outcome = runInference(examplePath.string(), InferenceParameters{}, settings);
    log = readWholeFile(folder.path() / "Kentrace.log");
    logLines = crlfLines(log);
  }
};

TEST(ExampleRun, FiguresMatchIndependentComputation) {
  ExampleRun run;
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.status.message();
  const std::vector<ExampleDataset> datasets = exampleDatasets();
  const std::vector<std::string>& lines = run.logLines;
  ASSERT_GT(lines.size(), 17u);

  // Inverse singular values of dataset 1 (log lines 4..7): 0 for the null direction, then
  // 1/sigma ascending in sigma, sigma^2 being the eigenvalues of A A^T.
  const std::vector<double> eigen =
      testing::symmetricEigenvalues(testing::multiply(datasets[0].a, testing::transpose(datasets[0].a)));
  const std::string inverseLabel = "inverse of the singular value";
  EXPECT_EQ(numberAfter(lines[3], inverseLabel), 0.0);
  for (std::size_t l = 1; l <= 3; ++l)
    EXPECT_NEAR(numberAfter(lines[3 + l], inverseLabel), 1.0 / std::sqrt(eigen[l - 1]), 1e-7);

  // Dataset weights 4/7 and 3/7 (log lines 14 and 15).
  EXPECT_NEAR(std::stod(lines[13]), 4.0 / 7.0, 5e-7);
  EXPECT_NEAR(std::stod(lines[14]), 3.0 / 7.0, 5e-7);

  // Initial objective from the particular networks, J0 = rates (A A^T)^-1 A (A has full row
  // rank in both datasets), consensus = their mean, Lambda = 0.
  std::vector<Rows> j0;
  for (const ExampleDataset& d : datasets) {
    j0.push_back(testing::multiply(
        testing::multiply(d.rates, testing::inverse(testing::multiply(d.a, testing::transpose(d.a)))),
        d.a));
  }
  double objective = 0.0;
  for (std::size_t k = 0; k < 2; ++k)
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 0; j < 4; ++j) {
        const double consensus = (j0[0][i][j] + j0[1][i][j]) / 2.0;
        objective += datasets[k].weight * std::fabs(consensus - j0[k][i][j]) / 32.0;
      }
  EXPECT_NEAR(numberAfter(lines[16], "The initial value of object funciton is "), objective, 1e-9);
}

TEST(ExampleRun, LogRecordsComeInRunOrder) {
  ExampleRun run;
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.status.message();
  const int iterations = run.outcome.summary.iterations;
  ASSERT_GE(iterations, 1);
  ASSERT_LE(iterations, 100);

  // Expected record kinds, one pattern per line. N = 4: matrix rows take one line, final-network
  // rows two (3 + 1 numbers).
  const std::string number12 = "[ -]{0,11}-?[0-9]*\\.[0-9]{6}";
  const std::string matrixRow = " (" + std::string("[ -][ 0-9.-]{11}") + "){4}";
  const std::string inverse = "inverse of the singular value {0,11}-?[0-9]+\\.[0-9]{8}";
  const std::string separator = " \\*{35}";
  std::vector<std::string> expected;
  for (int row = 0; row < 3; ++row) expected.push_back(matrixRow);
  for (int l = 0; l < 4; ++l) expected.push_back(inverse);
  for (int row = 0; row < 2; ++row) expected.push_back(matrixRow);
  for (int l = 0; l < 4; ++l) expected.push_back(inverse);
  expected.push_back(" " + number12);  // weight 1
  expected.push_back(" " + number12);  // weight 2
  expected.push_back(separator);
  expected.push_back("The initial value of object funciton is  *-?[0-9]+\\.[0-9]{10}");
  for (int it = 1; it <= iterations; ++it) {
    expected.push_back(separator);
    char header[64];
    std::snprintf(header, sizeof header, "The Iteration number is %4d", it);
    expected.push_back(header);
    expected.push_back(separator);
    // Dataset 1 (Z = 1) and dataset 2 (Z = 2): 4 programmes each.
    for (int p = 0; p < 8; ++p)
      expected.push_back("Return values of the LP solver   [ -][01] {0,5}-?[0-9]+\\.[0-9]{6}");
    expected.push_back(separator);
    expected.push_back("The values of object funciton is ( *-?[0-9]+\\.[0-9]{10}){2}");
  }
  expected.push_back(" The final strength and influence of genes matrix");
  for (int row = 0; row < 4; ++row) {
    expected.push_back("([-+ 0-9.E]{24}){3}");
    expected.push_back("[-+ 0-9.E]{24}");
  }
  expected.push_back("The number of the non zero element  {0,7}[0-9]+ {0,5}[0-9]\\.[0-9]{6}");
  expected.push_back("The Confidence Evaluation  *[0-9]+\\.[0-9]{6} *[0-9]+\\.[0-9]{6}");
  expected.push_back("The computation is finished, please check the results file! ");

  ASSERT_EQ(run.logLines.size(), expected.size()) << run.log;
  for (std::size_t l = 0; l < expected.size(); ++l) {
    EXPECT_TRUE(std::regex_match(run.logLines[l], std::regex(expected[l])))
        << "line " << l + 1 << ": '" << run.logLines[l] << "' against " << expected[l];
  }
  // Line lengths of the fixed layouts.
  EXPECT_EQ(run.logLines[0].size(), 49u);
  EXPECT_EQ(run.logLines[3].size(), 49u);
  EXPECT_EQ(run.logLines[13].size(), 13u);
  EXPECT_EQ(run.logLines[16].size(), 60u);
  EXPECT_EQ(run.logLines[18].size(), 28u);
  EXPECT_EQ(run.logLines[20].size(), 47u);
  EXPECT_EQ(run.logLines[29].size(), 73u);
  // The loop stopped because the objective settled (|Fold - F| <= 1e-6) or after 100 iterations.
  const std::string& lastPair = run.logLines[run.logLines.size() - 13];
  double previous = 0.0;
  double current = 0.0;
  ASSERT_EQ(std::sscanf(lastPair.c_str(), "The values of object funciton is %lf %lf", &previous,
                        &current),
            2);
  EXPECT_TRUE(iterations == 100 || std::fabs(previous - current) <= 1e-6 + 1e-10);
  EXPECT_NEAR(run.outcome.summary.finalObjective, current, 1e-10);
}

TEST(ExampleRun, ResultFilesHaveTheirLayout) {
  ExampleRun run;
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.status.message();
  const std::vector<std::string> grn = crlfLines(readWholeFile(run.folder.path() / "GRN.dat"));
  ASSERT_EQ(grn.size(), 4u);
  for (const std::string& line : grn) EXPECT_EQ(line.size(), 40u) << line;

  const std::vector<std::string> cc = crlfLines(readWholeFile(run.folder.path() / "CC.dat"));
  ASSERT_EQ(cc.size(), 6u);
  EXPECT_EQ(cc[0].rfind("The Dataset number is", 0), 0u);
  for (std::size_t l = 1; l <= 4; ++l) EXPECT_EQ(cc[l].size(), 40u) << cc[l];
  // Row N and column N of the co-expression matrix are 1.0; the input row is never pruned.
  EXPECT_EQ(cc[4], "  1.000000  1.000000  1.000000  1.000000");

  const std::vector<std::string> dot = crlfLines(readWholeFile(run.folder.path() / "GRN.dot"));
  ASSERT_FALSE(dot.empty());
  // The final network's logged rows and GRN.dat agree to the six decimals of GRN.dat.
  const std::vector<std::vector<double>> logged = loggedFinalNetwork(run.logLines, 4);
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(logged[i].size(), 4u);
    for (std::size_t j = 0; j < 4; ++j) {
      const double written = std::stod(grn[i].substr(10 * j, 10));
      EXPECT_NEAR(written, logged[i][j], 5e-7 + 1e-12) << i << "," << j;
    }
  }
}

TEST(ExampleRun, TwoRunsGiveIdenticalFiles) {
  ExampleRun first;
  ExampleRun second;
  for (const char* name : resultFileNames) {
    EXPECT_EQ(readWholeFile(first.folder.path() / name), readWholeFile(second.folder.path() / name))
        << name;
  }
}

// A data file of 3 time courses with a real null space (N = 11 variables, 6 points each), a prior
// link and values that vary smoothly and differently per dataset.
std::string nullSpaceFile() {
  const int genes = 10;
  const int n = genes + 1;
  const int m = 6;
  std::string text = "generated\n3\ngenes\n10\nexperiments\n18\ninputs\n1\nnames\n";
  for (int i = 1; i <= genes; ++i) text += "gene" + std::to_string(i) + "\n";
  text += "prior links\n";
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = 1; j <= n - 1; ++j) text += (i == 2 && j == 5) ? "0.4 " : "0 ";
    text += "\n";
  }
  for (int k = 1; k <= 3; ++k) {
    text += "Dataset " + std::to_string(k) + "\nlabel\nlabel\n10 6\ntimes\n";
    for (int j = 1; j <= m; ++j) text += std::to_string(j * k) + " ";
    text += "\nspare\n1.0\nvalues\n";
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= m; ++j) {
        char value[32];
        const double v = i == n ? (j % 2) : 0.6 * std::sin(0.9 * i * j + 0.5 * k) + 0.1 * k;
        std::snprintf(value, sizeof value, "%.12g ", v);
        text += value;
      }
      text += "\n";
    }
  }
  return text + "END\n";
}

TEST(Determinism, OutputsAreByteIdenticalOnOneTwoAndFourThreads) {
  ScratchFolder input;
  const std::filesystem::path file = input.write("null_space.dat", nullSpaceFile());
  for (const std::filesystem::path& dataFile : {examplePath, file}) {
    std::vector<std::string> reference;
    for (int threads : {1, 2, 4}) {
      ScratchFolder out;
      RunSettings settings;
      settings.outputDirectory = out.path();
      settings.threadCount = threads;
      const RunOutcome outcome = runInference(dataFile.string(), InferenceParameters{}, settings);
      ASSERT_TRUE(outcome.ok()) << outcome.status.message();
      std::vector<std::string> files;
      for (const char* name : resultFileNames)
        files.push_back(readWholeFile(out.path() / name));
      if (threads == 1) {
        reference = files;
        // The generated file must really exercise the programmes.
        EXPECT_NE(files[0].find("Return values of the LP solver"), std::string::npos);
        continue;
      }
      for (std::size_t f = 0; f < files.size(); ++f)
        EXPECT_TRUE(files[f] == reference[f]) << dataFile << " " << resultFileNames[f] << " threads " << threads;
    }
  }
}

}  // namespace
}  // namespace kintrace
