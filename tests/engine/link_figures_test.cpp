// Each link's support across the time courses and its leave-one-out stability: the rule on
// hand-made values, GRN.timecourses.tsv against the networks the observer sees, and
// GRN.stability.tsv against separate runs on the data files without one time course each.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/link_support.h"
#include "engine/run_inference.h"
#include "output/file_formats.h"
#include "output/sha256.h"
#include "test_support/data_file_text.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;
using testing::writeFileBytes;

TEST(LinkSupport, AValueKeepsALinkWithTheWeightsSignAndAMagnitudeThatReachesTheThreshold) {
  struct Case {
    double value, weight, threshold;
    bool keeps;
  };
  const Case cases[] = {
      {0.6, 0.5, 0.1, true},     {-0.2, 0.5, 0.1, false},  {0.1, 0.5, 0.1, true},
      {0.0999, 0.5, 0.1, false}, {-0.4, -0.3, 0.1, true},  {0.4, -0.3, 0.1, false},
      {0.0, 0.0, 0.0, true},     {0.0, 0.0, 0.1, false},   {0.3, 0.0, 0.1, false},
      {-0.0, 0.0, 0.0, true},    {std::nan(""), 0.5, 0.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keepsLink(c.value, c.weight, c.threshold), c.keeps)
        << c.value << " for weight " << c.weight << " at threshold " << c.threshold;
  }
}

TEST(LinkSupport, CountsTheCoursesThatKeepEachLink) {
  // 2 x 2, column-major: (1,1), (2,1), (1,2), (2,2). The first link is kept by one course (the
  // other has the opposite sign), the second by both, the third by one (the other is too weak),
  // the fourth, a zero weight, by neither.
  const std::vector<double> final{0.5, -0.3, 0.5, 0.0};
  const std::vector<double> course1{0.6, -0.1, 0.05, 0.0};
  const std::vector<double> course2{-0.2, -0.5, 0.2, 0.3};
  const std::vector<std::span<const double>> courses{course1, course2};
  EXPECT_EQ(linkSupport(final, courses, 0.1), (std::vector<int>{1, 2, 1, 0}));
}

// A tab-separated CR LF table as lines of cells.
std::vector<std::vector<std::string>> tableOf(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> rows;
  const std::string text = readWholeFile(path);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
      cells.push_back(line.substr(from, tab - from));
    }
    cells.push_back(line.substr(from));
    rows.push_back(cells);
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return rows;
}

double numberOf(const std::string& cell) {
  double value = std::nan("");
  std::from_chars(cell.data(), cell.data() + cell.size(), value);
  return value;
}

// Keeps the networks of the final results view.
class ResultsObserver : public RunObserver {
 public:
  void onProgress(const RunProgress& /*progress*/) override {}
  void onResults(const RunResultsView& results) override {
    n = results.variableCount;
    finalNetwork.assign(results.finalNetwork.begin(), results.finalNetwork.end());
    courses.clear();
    for (const auto course : results.datasetNetworks) courses.emplace_back(course.begin(), course.end());
    names.assign(results.names.begin(), results.names.end());
  }
  int n = 0;
  std::vector<double> finalNetwork;
  std::vector<std::vector<double>> courses;
  std::vector<std::string> names;
};

std::string trimmed(std::string name) {
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

const std::filesystem::path examplePath =
    std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";

TEST(TimeCourseTable, HoldsTheObserversCourseNetworksAndTheirSupport) {
  for (const bool allLinks : {false, true}) {
    ScratchFolder folder;
    ResultsObserver observer;
    RunSettings settings;
    settings.outputDirectory = folder.path();
    settings.threadCount = 1;
    settings.observer = &observer;
    settings.allLinks = allLinks;
    const InferenceParameters parameters{.linkStrengthThreshold = 0.1};
    ASSERT_TRUE(runInference(examplePath.string(), parameters, settings).ok());
    ASSERT_EQ(observer.courses.size(), 2u);
    const auto table = tableOf(folder.path() / "GRN.timecourses.tsv");
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table[0], (std::vector<std::string>{"target", "source", "weight",
                                                  "course 1: Dataset 1", "course 2: Dataset 2",
                                                  "support"}));
    const auto n = static_cast<std::size_t>(observer.n);
    std::size_t row = 1;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        const std::size_t at = i + j * n;
        const double weight = observer.finalNetwork[at];
        if (!allLinks && std::fabs(weight) < parameters.linkStrengthThreshold) continue;
        ASSERT_LT(row, table.size());
        const auto& cells = table[row++];
        ASSERT_EQ(cells.size(), 6u);
        EXPECT_EQ(cells[0], trimmed(observer.names[i]));
        EXPECT_EQ(cells[1], trimmed(observer.names[j]));
        EXPECT_EQ(numberOf(cells[2]), weight);
        int support = 0;
        for (std::size_t k = 0; k < 2; ++k) {
          const double value = observer.courses[k][at];
          EXPECT_EQ(numberOf(cells[3 + k]), value) << cells[0] << " <- " << cells[1];
          const bool sameSign = (value > 0) == (weight > 0) && (value < 0) == (weight < 0);
          support += sameSign && std::fabs(value) >= parameters.linkStrengthThreshold ? 1 : 0;
        }
        EXPECT_EQ(cells[5], std::to_string(support)) << cells[0] << " <- " << cells[1];
      }
    }
    EXPECT_EQ(row, table.size());
    if (allLinks) {
      EXPECT_EQ(table.size(), n * n + 1);
    }
  }
}

// A data file with the example's genes and the given blocks (each the text from its marker line
// to its last variable row), the header's counts fitted to them.
std::string fileWithBlocks(const std::vector<std::string>& blocks,
                           const std::vector<int>& experiments) {
  const std::vector<std::string> lines = testing::exampleLines();
  int total = 0;
  for (const int m : experiments) total += m;
  std::string text = lines[0] + "\n" + std::to_string(blocks.size()) + "\n";
  for (std::size_t l = 2; l < 16; ++l) {
    text += (l == 5 ? std::to_string(total) : lines[l]) + "\n";
  }
  for (const std::string& block : blocks) text += block;
  return text + "END\n";
}

// The example's two blocks and a third one of five points.
std::vector<std::string> threeBlocks() {
  const std::vector<std::string> lines = testing::exampleLines();
  std::string first, second;
  for (std::size_t l = 16; l < 29; ++l) first += lines[l] + "\n";
  for (std::size_t l = 29; l < 42; ++l) second += lines[l] + "\n";
  const std::string third =
      "Dataset 3\nthird time course\ngenes experiments\n3 5\ntimes\n0 1 2 4 6\nspare value\n1.0\n"
      "values\n0.30 -0.10 0.25 0.05 -0.20\n-0.05 0.20 0.10 -0.25 0.15\n"
      "0.15 0.05 -0.30 0.20 0.10\n1 0 1 0 1\n";
  return {first, second, third};
}
const std::vector<int> threePointCounts{4, 3, 5};

std::vector<double> finalNetworkOf(const std::filesystem::path& data,
                                   const std::filesystem::path& folder, bool stability,
                                   int threads) {
  ResultsObserver observer;
  RunSettings settings;
  settings.outputDirectory = folder;
  settings.threadCount = threads;
  settings.observer = &observer;
  settings.stability = stability;
  const RunOutcome outcome = runInference(data.string(), InferenceParameters{}, settings);
  EXPECT_TRUE(outcome.ok()) << outcome.status.message();
  return observer.finalNetwork;
}

TEST(Stability, IsTheShareOfTheRunsOnTheFilesWithoutOneTimeCourse) {
  ScratchFolder folder;
  const std::vector<std::string> blocks = threeBlocks();
  const std::filesystem::path whole = folder.path() / "three.dat";
  writeFileBytes(whole, fileWithBlocks(blocks, threePointCounts));
  std::filesystem::create_directory(folder.path() / "plain");
  std::filesystem::create_directory(folder.path() / "stability");
  const std::vector<double> final = finalNetworkOf(whole, folder.path() / "plain", false, 2);
  ASSERT_EQ(finalNetworkOf(whole, folder.path() / "stability", true, 2), final);

  // The same data files, each without one block, through plain runs of their own.
  std::vector<std::vector<double>> leftOut;
  for (std::size_t left = 0; left < 3; ++left) {
    std::vector<std::string> kept;
    std::vector<int> counts;
    for (std::size_t k = 0; k < 3; ++k) {
      if (k == left) continue;
      kept.push_back(blocks[k]);
      counts.push_back(threePointCounts[k]);
    }
    const std::filesystem::path file = folder.path() / ("without" + std::to_string(left) + ".dat");
    writeFileBytes(file, fileWithBlocks(kept, counts));
    const std::filesystem::path out = folder.path() / ("out" + std::to_string(left));
    std::filesystem::create_directory(out);
    leftOut.push_back(finalNetworkOf(file, out, false, 1));
    ASSERT_EQ(leftOut.back().size(), final.size());
  }

  const auto table = tableOf(folder.path() / "stability" / "GRN.stability.tsv");
  const std::size_t n = 4;
  ASSERT_EQ(table.size(), n + 1);
  const double threshold = InferenceParameters{}.linkStrengthThreshold;
  bool sawAPartialShare = false;
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(table[i + 1].size(), n + 1);
    for (std::size_t j = 0; j < n; ++j) {
      const double weight = final[i + j * n];
      int kept = 0;
      for (const auto& network : leftOut) {
        const double value = network[i + j * n];
        const bool sameSign = (value > 0) == (weight > 0) && (value < 0) == (weight < 0);
        kept += sameSign && std::fabs(value) >= threshold ? 1 : 0;
      }
      EXPECT_EQ(numberOf(table[i + 1][j + 1]), kept / 3.0) << i << ", " << j;
      sawAPartialShare = sawAPartialShare || (kept > 0 && kept < 3);
    }
  }
  EXPECT_TRUE(sawAPartialShare) << "the fixture should have links that some runs lose";

  // The main run's files are the same bytes with or without stability.
  for (const char* name : resultFileNames) {
    if (writtenOnlyOnRequest(name)) continue;
    EXPECT_EQ(readWholeFile(folder.path() / "stability" / name),
              readWholeFile(folder.path() / "plain" / name))
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "plain" / "GRN.stability.tsv"));
}

TEST(Stability, TheFileIsTheSameForAnyThreadCount) {
  ScratchFolder folder;
  const std::filesystem::path whole = folder.path() / "three.dat";
  writeFileBytes(whole, fileWithBlocks(threeBlocks(), threePointCounts));
  std::string first;
  for (const int threads : {1, 2, 4}) {
    const std::filesystem::path out = folder.path() / ("threads" + std::to_string(threads));
    std::filesystem::create_directory(out);
    finalNetworkOf(whole, out, true, threads);
    const std::string bytes = readWholeFile(out / "GRN.stability.tsv");
    ASSERT_FALSE(bytes.empty());
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first) << threads << " threads";
  }
}

// Stops the run once the first leave-one-out run has finished; notes whether the network stood in
// `folder` when the run said its results were written.
class StopAfterFirstLeaveOneOut : public RunObserver {
 public:
  explicit StopAfterFirstLeaveOneOut(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void onProgress(const RunProgress& progress) override {
    if (progress.stage == RunProgress::Stage::ResultsWritten) {
      networkWhenWritten = readWholeFile(folder_ / "GRN.dat");
    }
  }
  void onLeaveOneOutProgress(int done, int count, double /*secondsLeft*/) override {
    runs.push_back({done, count});
    stop = done >= 1;
  }
  bool cancelRequested() const override { return stop.load(); }
  std::vector<std::pair<int, int>> runs;
  std::atomic<bool> stop{false};
  std::string networkWhenWritten;

 private:
  std::filesystem::path folder_;
};

// The entries of `folder` whose names start with `prefix`.
std::vector<std::string> entriesStartingWith(const std::filesystem::path& folder,
                                             const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

// The files of a run in `folder` are byte for byte those of a run without stability in
// `reference`, GRN.stability.tsv is not there, and run.json lists each of them with its digest.
void expectTheRunsOwnSet(const std::filesystem::path& folder,
                         const std::filesystem::path& reference) {
  const std::string record = readWholeFile(folder / "run.json");
  for (const char* name : resultFileNames) {
    if (writtenOnlyOnRequest(name)) {
      EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
      continue;
    }
    const std::string bytes = readWholeFile(folder / name);
    EXPECT_EQ(bytes, readWholeFile(reference / name)) << name;
    EXPECT_NE(record.find("\"sha256\": \"" + sha256Hex(bytes) + "\""), std::string::npos) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "Kentrace.failed.log"));
  EXPECT_EQ(entriesStartingWith(folder, ".kintrace-run-"), std::vector<std::string>{});
}

// A stop during the leave-one-out runs keeps the run's own set, which is already in place, and
// its run.json says why the stability figures are missing.
TEST(Stability, AStopDuringTheLeaveOneOutRunsKeepsTheRunsOwnResults) {
  ScratchFolder folder;
  const std::filesystem::path whole = folder.path() / "three.dat";
  writeFileBytes(whole, fileWithBlocks(threeBlocks(), threePointCounts));
  const std::filesystem::path out = folder.path() / "out";
  const std::filesystem::path plain = folder.path() / "plain";
  std::filesystem::create_directory(out);
  std::filesystem::create_directory(plain);
  // An earlier run with other parameters, whose files the stopped run replaces.
  finalNetworkOf(whole, out, false, 1);
  const std::string earlierNetwork = readWholeFile(out / "GRN.dat");
  writeFileBytes(out / "GRN.stability.tsv", "an earlier run's");

  StopAfterFirstLeaveOneOut observer(out);
  RunSettings settings;
  settings.outputDirectory = out;
  settings.threadCount = 2;
  settings.observer = &observer;
  settings.stability = true;
  const InferenceParameters parameters{.lambda = 0.5};
  const RunOutcome outcome = runInference(whole.string(), parameters, settings);
  EXPECT_EQ(outcome.status.kind(), StatusKind::Cancelled) << outcome.status.message();
  EXPECT_TRUE(outcome.resultsWritten);
  EXPECT_EQ(observer.runs, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}}));
  EXPECT_NE(outcome.summary.stabilityNote.find("the results of the run are in place in " + out.string() +
                                       ", without GRN.stability.tsv"),
            std::string::npos)
      << outcome.summary.stabilityNote;

  RunSettings reference;
  reference.outputDirectory = plain;
  ASSERT_TRUE(runInference(whole.string(), parameters, reference).ok());
  EXPECT_NE(readWholeFile(plain / "GRN.dat"), earlierNetwork);
  // "results written" came once the run's network was in place, before the leave-one-out runs.
  EXPECT_EQ(observer.networkWhenWritten, readWholeFile(plain / "GRN.dat"));
  expectTheRunsOwnSet(out, plain);
  EXPECT_NE(readWholeFile(out / "run.json")
                .find("\"stability_missing\": \"the leave-one-out runs were stopped after 1 of 3 "
                      "had finished"),
            std::string::npos)
      << readWholeFile(out / "run.json");
}

// Kills the process when `done` leave-one-out runs have finished.
class KillDuringLeaveOneOut : public RunObserver {
 public:
  explicit KillDuringLeaveOneOut(int done) : done_(done) {}
  void onProgress(const RunProgress& /*progress*/) override {}
  void onLeaveOneOutProgress(int done, int /*count*/, double /*secondsLeft*/) override {
    if (done == done_) std::raise(SIGKILL);
  }

 private:
  int done_;
};

// A run killed during its leave-one-out runs leaves its own set in place, with a run.json that
// says the stability figures had not come, and nothing in the temporary folder; what it left in
// the output folder goes with the next run there.
TEST(Stability, AKilledLeaveOneOutStageLeavesTheRunsSetAndNoScratchFolder) {
  ScratchFolder folder;
  const std::filesystem::path whole = folder.path() / "three.dat";
  writeFileBytes(whole, fileWithBlocks(threeBlocks(), threePointCounts));
  const std::filesystem::path out = folder.path() / "out";
  const std::filesystem::path plain = folder.path() / "plain";
  const std::filesystem::path temporary = folder.path() / "tmp";
  for (const auto& made : {out, plain, temporary}) std::filesystem::create_directory(made);
  RunSettings reference;
  reference.outputDirectory = plain;
  ASSERT_TRUE(runInference(whole.string(), InferenceParameters{}, reference).ok());

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TMPDIR", temporary.c_str(), 1);
    KillDuringLeaveOneOut killer(1);
    RunSettings settings;
    settings.outputDirectory = out;
    settings.threadCount = 1;
    settings.observer = &killer;
    settings.stability = true;
    (void)runInference(whole.string(), InferenceParameters{}, settings);
    ::_exit(3);  // never killed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  EXPECT_EQ(entriesStartingWith(temporary, ""), std::vector<std::string>{});
  EXPECT_NE(readWholeFile(out / "run.json")
                .find("\"stability_missing\": \"the leave-one-out runs had not finished"),
            std::string::npos);
  EXPECT_EQ(entriesStartingWith(out, ".kintrace-run-").size(), 1u);
  // The next run in the folder clears the killed one's staging folder and its scratch runs.
  RunSettings next;
  next.outputDirectory = out;
  ASSERT_TRUE(runInference(whole.string(), InferenceParameters{}, next).ok());
  expectTheRunsOwnSet(out, plain);
}

// What killed leave-one-out runs of earlier versions left in the system's temporary folder goes
// with the next stability run, when it is this user's, private and untouched for a day; a folder
// still in use (recently changed), one with another mode or owner, and a link stay.
TEST(Stability, AStabilityRunClearsEarlierVersionsStaleTemporaryFolders) {
  ScratchFolder folder;
  const std::filesystem::path temporary = folder.path() / "tmp";
  const std::filesystem::path elsewhere = folder.path() / "elsewhere";
  std::filesystem::create_directory(temporary);
  std::filesystem::create_directory(elsewhere);
  const auto make = [&](const std::string& name, std::filesystem::perms mode, bool stale) {
    const std::filesystem::path made = temporary / name;
    std::filesystem::create_directory(made);
    writeFileBytes(made / "GRN.dat", "an earlier version's");
    std::filesystem::permissions(made, mode);
    if (stale) {
      const auto twoDaysAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
      std::filesystem::last_write_time(made / "GRN.dat", twoDaysAgo);
      std::filesystem::last_write_time(made, twoDaysAgo);
    }
    return made;
  };
  const auto owner = std::filesystem::perms::owner_all;
  const auto open = owner | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
  const std::filesystem::path stale = make("kintrace-leave-one-out-a1B2c3", owner, true);
  const std::filesystem::path fresh = make("kintrace-leave-one-out-d4E5f6", owner, false);
  const std::filesystem::path readable = make("kintrace-leave-one-out-g7H8i9", open, true);
  const std::filesystem::path other = make("kintrace-leave-one-out-j1K2l3", owner, true);
  const bool otherUser = ::geteuid() == 0 && ::chown(other.c_str(), 65534, 65534) == 0;
  std::filesystem::create_directory_symlink(stale, temporary / "kintrace-leave-one-out-m4N5o6");

  const std::filesystem::path whole = folder.path() / "three.dat";
  writeFileBytes(whole, fileWithBlocks(threeBlocks(), threePointCounts));
  const char* earlier = std::getenv("TMPDIR");
  const std::string kept = earlier != nullptr ? earlier : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
  finalNetworkOf(whole, elsewhere, true, 1);
  if (earlier != nullptr) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(fresh / "GRN.dat"));
  EXPECT_TRUE(std::filesystem::exists(readable / "GRN.dat"));
  EXPECT_EQ(std::filesystem::exists(other), otherUser);
  EXPECT_TRUE(std::filesystem::is_symlink(temporary / "kintrace-leave-one-out-m4N5o6"));
}

// Rewrites the data file when the leave-one-out runs begin, as an editor saving it again would.
class RewriteWhenLeaveOneOutStarts : public RunObserver {
 public:
  RewriteWhenLeaveOneOutStarts(std::filesystem::path file, std::string text)
      : file_(std::move(file)), text_(std::move(text)) {}
  void onProgress(const RunProgress& /*progress*/) override {}
  void onLeaveOneOutProgress(int done, int /*count*/, double /*secondsLeft*/) override {
    if (done == 0) writeFileBytes(file_, text_);
  }

 private:
  std::filesystem::path file_;
  std::string text_;
};

// The leave-one-out runs read the bytes the run read, not the file again: a data file saved anew
// during them changes neither GRN.stability.tsv nor the digest in run.json.
TEST(Stability, TheLeaveOneOutRunsUseTheBytesTheRunRead) {
  ScratchFolder folder;
  const std::string original = fileWithBlocks(threeBlocks(), threePointCounts);
  std::vector<std::string> edited = threeBlocks();
  std::swap(edited[0], edited[2]);
  std::vector<int> editedCounts = threePointCounts;
  std::swap(editedCounts[0], editedCounts[2]);
  const std::filesystem::path data = folder.path() / "three.dat";
  const std::filesystem::path out = folder.path() / "out";
  const std::filesystem::path reference = folder.path() / "reference";
  std::filesystem::create_directory(out);
  std::filesystem::create_directory(reference);
  writeFileBytes(data, original);
  finalNetworkOf(data, reference, true, 1);

  RewriteWhenLeaveOneOutStarts rewriter(data, fileWithBlocks(edited, editedCounts));
  RunSettings settings;
  settings.outputDirectory = out;
  settings.threadCount = 1;
  settings.observer = &rewriter;
  settings.stability = true;
  const RunOutcome outcome = runInference(data.string(), InferenceParameters{}, settings);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
  ASSERT_NE(readWholeFile(data), original);
  EXPECT_EQ(readWholeFile(out / "GRN.stability.tsv"),
            readWholeFile(reference / "GRN.stability.tsv"));
  EXPECT_EQ(outcome.summary.dataFileSha256, sha256Hex(original));
  EXPECT_NE(readWholeFile(out / "run.json").find("\"sha256\": \"" + sha256Hex(original) + "\""),
            std::string::npos);
  EXPECT_EQ(readWholeFile(out / "run.json").find("stability_missing"), std::string::npos);
}

// Records every report of the leave-one-out runs with the moment it came.
class LeaveOneOutReports : public RunObserver {
 public:
  struct Report {
    int done;
    int count;
    double secondsLeft;
    std::chrono::steady_clock::time_point at;
  };
  void onProgress(const RunProgress& /*progress*/) override {}
  void onLeaveOneOutProgress(int done, int count, double secondsLeft) override {
    reports.push_back({done, count, secondsLeft, std::chrono::steady_clock::now()});
  }
  std::vector<Report> reports;
};

TEST(Stability, TheLeaveOneOutRunsReportTheirCourseAndTheTimeLeft) {
  ScratchFolder folder;
  const std::filesystem::path whole = folder.path() / "three.dat";
  writeFileBytes(whole, fileWithBlocks(threeBlocks(), threePointCounts));
  LeaveOneOutReports observer;
  RunSettings settings;
  settings.outputDirectory = folder.path();
  settings.threadCount = 1;
  settings.observer = &observer;
  settings.stability = true;
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(runInference(whole.string(), InferenceParameters{.lambda = 0.5}, settings).ok());
  ASSERT_EQ(observer.reports.size(), 4u);
  for (int done = 0; done <= 3; ++done) {
    const LeaveOneOutReports::Report& report = observer.reports[static_cast<std::size_t>(done)];
    SCOPED_TRACE(done);
    EXPECT_EQ(report.done, done);
    EXPECT_EQ(report.count, 3);
    if (done == 0) {
      EXPECT_EQ(report.secondsLeft, -1.0);  // nothing to estimate from yet
    } else {
      // The mean time of the runs done, times the runs left: at most what the whole inference
      // has taken so far, per run done, times the runs left.
      const double sinceStart = std::chrono::duration<double>(report.at - before).count();
      EXPECT_GE(report.secondsLeft, 0.0);
      EXPECT_LE(report.secondsLeft, sinceStart / done * (3 - done));
    }
  }
  EXPECT_EQ(observer.reports.back().secondsLeft, 0.0);
}

TEST(Stability, FewerThanThreeTimeCoursesSayWhyNothingIsDone) {
  ScratchFolder folder;
  RunSettings settings;
  settings.outputDirectory = folder.path();
  settings.threadCount = 1;
  settings.stability = true;
  const RunOutcome outcome = runInference(examplePath.string(), InferenceParameters{}, settings);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
  EXPECT_EQ(outcome.summary.leaveOneOutRuns, 0);
  EXPECT_NE(outcome.summary.stabilityNote.find("at least 3 time courses"), std::string::npos)
      << outcome.summary.stabilityNote;
  EXPECT_NE(outcome.summary.stabilityNote.find("has 2"), std::string::npos) << outcome.summary.stabilityNote;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "GRN.stability.tsv"));
}

}  // namespace
}  // namespace kintrace
