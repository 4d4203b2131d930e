// Opening an earlier results folder: rebuilt from a folder a real run of the bundled example made,
// against what the run itself reported; and the folders whose files are missing or broken.
#include "app/results_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/link_list.h"
#include "app/run_results.h"
#include "engine/run_inference.h"
#include "recording_observer.h"
#include "test_support/scratch_folder.h"

namespace kintrace {
namespace {

const std::filesystem::path kExample = KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat";

using testing::RecordingObserver;

std::string summaryValue(const ResultsWindowContent& content, const std::string& label) {
  for (const SummaryRow& row : content.summary) {
    if (row.label == label) return row.value;
  }
  return "(no row " + label + ")";
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class ResultsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    RunSettings settings;
    settings.outputDirectory = folder_;
    settings.threadCount = 1;
    settings.observer = &reported_;
    parameters_.lambda = 0.25;
    outcome_ = runInference(kExample.string(), parameters_, settings);
    ASSERT_TRUE(outcome_.ok()) << outcome_.status.message();
  }

  testing::ScratchFolder scratch_;
  const std::filesystem::path folder_ = scratch_.path();
  InferenceParameters parameters_;
  RecordingObserver reported_;
  RunOutcome outcome_;
};

TEST_F(ResultsFolder, RebuildsWhatTheRunReported) {
  ResultsWindowContent content;
  std::string message;
  ASSERT_TRUE(loadResultsFolder(folder_, content, message)) << message;

  const RunResults& loaded = content.results;
  const RunResults& reported = reported_.results;
  EXPECT_EQ(loaded.variableCount, reported.variableCount);
  EXPECT_EQ(loaded.names, reported.names);
  // GRN.tsv and GRN.deviation.tsv hold the numbers in round-trip form.
  EXPECT_EQ(loaded.network, reported.network);
  EXPECT_EQ(loaded.deviation, reported.deviation);
  // The log keeps ten decimals of each objective.
  ASSERT_EQ(loaded.objectives.size(), reported.objectives.size());
  ASSERT_EQ(static_cast<int>(loaded.objectives.size()), outcome_.summary.iterations);
  for (std::size_t k = 0; k < loaded.objectives.size(); ++k) {
    EXPECT_NEAR(loaded.objectives[k], reported.objectives[k], 5.1e-11) << k;
  }
  // The support read back from GRN.timecourses.tsv is what the run's own dataset networks give.
  const std::vector<ResultLink> loadedLinks = listLinks(loaded, content.linkThreshold);
  const std::vector<ResultLink> reportedLinks =
      listLinks(reported, parameters_.linkStrengthThreshold);
  ASSERT_EQ(loadedLinks.size(), reportedLinks.size());
  EXPECT_EQ(loaded.timeCourseCount, 2);
  for (std::size_t k = 0; k < loadedLinks.size(); ++k) {
    EXPECT_GE(reportedLinks[k].support, 0) << k;
    EXPECT_EQ(loadedLinks[k].support, reportedLinks[k].support) << k;
  }

  EXPECT_EQ(content.outputFolder, folder_.string());
  EXPECT_EQ(summaryValue(content, "Iterations"), std::to_string(outcome_.summary.iterations));
  // The record tells the genes from the input row.
  EXPECT_EQ(summaryValue(content, "Genes"), "3");
  EXPECT_EQ(summaryValue(content, "Inputs"), "1");
  EXPECT_EQ(content.results.geneCount, 3);
  // The run's own record names the data file.
  EXPECT_EQ(summaryValue(content, "Data file"), std::filesystem::absolute(kExample).string());
  EXPECT_EQ(content.title, "Results: " + kExample.filename().string());

  // Without a run record (a folder of an older run) nothing says which data file or threshold
  // made the results.
  std::filesystem::remove(folder_ / "run.json");
  ResultsWindowContent unrecorded;
  ASSERT_TRUE(loadResultsFolder(folder_, unrecorded, message)) << message;
  EXPECT_EQ(summaryValue(unrecorded, "Data file"), "not recorded");
  EXPECT_EQ(summaryValue(unrecorded, "Variables"), "4");
  EXPECT_EQ(summaryValue(unrecorded, "Link Strength Threshold"),
            "1e-06 (not recorded; the default)");
  EXPECT_EQ(unrecorded.title, "Results: " + folder_.filename().string());
}

TEST_F(ResultsFolder, RunRecordGivesDataFileParametersAndItsMainLines) {
  // A threshold of 0.5 leaves fewer links than the run's 1e-6.
  writeText(folder_ / "run.json",
            R"({"kintrace_version": "0.2.0", "data_file": {"path": "/data/irma.dat", "size": 2048,)"
            R"( "sha256": "ab12"}, "parameters": {"lambda": 0.25, "link_threshold": 0.5,)"
            R"( "coexpression_threshold": 0.3}, "iterations": 3,)"
            R"( "started_utc": "2027-01-02T10:00:00Z", "finished_utc": "2027-01-02T10:00:01Z",)"
            R"( "a_key_of_a_later_version": [1, 2]})");
  ResultsWindowContent content;
  std::string message;
  ASSERT_TRUE(loadResultsFolder(folder_, content, message)) << message;
  EXPECT_EQ(content.title, "Results: irma.dat");
  EXPECT_EQ(content.linkThreshold, 0.5);
  const std::pair<const char*, const char*> rows[] = {
      {"Data file", "/data/irma.dat"},
      {"Lambda", "0.25"},
      {"Link Strength Threshold", "0.5"},
      {"Co-expression Threshold", "0.3"},
      {"Made by", "Kintrace 0.2.0"},
      {"Data file size", "2048 bytes"},
      {"Data file SHA-256", "ab12"},
      {"Started (UTC)", "2027-01-02T10:00:00Z"},
      {"Finished (UTC)", "2027-01-02T10:00:01Z"},
  };
  for (const auto& [label, value] : rows) EXPECT_EQ(summaryValue(content, label), value) << label;

  // Keys of another type are left out, not taken for something else.
  writeText(folder_ / "run.json", R"({"kintrace_version": 2, "parameters": {"link_threshold": "x"}})");
  ASSERT_TRUE(loadResultsFolder(folder_, content, message)) << message;
  EXPECT_EQ(summaryValue(content, "Made by"), "(no row Made by)");
  EXPECT_EQ(content.linkThreshold, 0.000001);

  // A record that is not JSON does not hide the results; the summary says what is wrong with it.
  writeText(folder_ / "run.json", "{\"kintrace_version\": ");
  ASSERT_TRUE(loadResultsFolder(folder_, content, message)) << message;
  EXPECT_EQ(summaryValue(content, "Run record"), (folder_ / "run.json").string() +
                                                     ": not a run record (not JSON)");
}

// Open results uses a file only as the folder's run record vouches for it, and no file there
// (a FIFO, a link to a device) blocks it or is read without end.
TEST_F(ResultsFolder, UsesOnlyWhatTheRecordVouchesFor) {
  namespace fs = std::filesystem;
  const fs::path copy = folder_ / "copy";
  const auto fifo = [](const fs::path& at) {
    fs::remove(at);
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
  };
  const struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    bool loads;
    std::string label;  // the summary row that says it, when it loads
    std::string words;  // in that row, or in the message
  } cases[] = {
      {"planted stability table",
       [](const fs::path& f) {
         std::string table = "\tgeneA\tgeneB\tgeneC\tInput1\n";
         for (const char* name : {"geneA", "geneB", "geneC", "Input1"}) {
           table += std::string(name) + "\t1\t1\t1\t1\n";
         }
         writeText(f / "GRN.stability.tsv", table);
       },
       true, "Not used", "GRN.stability.tsv is not used: the run record"},
      {"network table edited",
       [](const fs::path& f) { writeText(f / "GRN.tsv", "\tA\nA\t1\n"); }, false, "",
       "GRN.tsv is not the file its run wrote"},
      {"FIFO at the log", [&](const fs::path& f) { fifo(f / "Kentrace.log"); }, false, "",
       "Kentrace.log: it is a FIFO"},
      {"FIFO at the run record", [&](const fs::path& f) { fifo(f / "run.json"); }, true,
       "Run record", "run.json: it is a FIFO (named pipe), not a regular file"},
      {"run record a link to /dev/zero",
       [](const fs::path& f) {
         fs::remove(f / "run.json");
         fs::create_symlink("/dev/zero", f / "run.json");
       },
       true, "Run record", "run.json: it is a device"},
      {"no run record", [](const fs::path& f) { fs::remove(f / "run.json"); }, true,
       "Not checked", "has no run record"},
      {"a set still being put in place",
       [](const fs::path& f) {
         fs::create_directory(f / ".kintrace-run-0123456789abcdef");
         writeText(f / ".kintrace-run-0123456789abcdef" / ".complete", "GRN.tsv\n");
       },
       false, "", "still being put in place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(copy);
    fs::create_directory(copy);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), copy / entry.path().filename());
    }
    c.change(copy);
    ResultsWindowContent content;
    std::string message;
    ASSERT_EQ(loadResultsFolder(copy, content, message), c.loads) << message;
    if (c.loads) {
      EXPECT_NE(summaryValue(content, c.label).find(c.words), std::string::npos)
          << summaryValue(content, c.label);
      EXPECT_TRUE(content.results.stability.empty());
    } else {
      EXPECT_NE(message.find(c.words), std::string::npos) << message;
    }
  }
}

// A data file whose path is not valid UTF-8 (Latin-1 bytes) still gives a run record that JSON
// readers take: the path shown with U+FFFD for each stray byte, its exact bytes in hex beside it.
TEST(RunRecordOfANonUtf8Path, IsValidJsonWithThePathsBytesInHex) {
  testing::ScratchFolder scratch;
  const std::filesystem::path data = scratch.path() / "r\xe9sum\xe9.dat";
  std::filesystem::copy_file(kExample, data);
  const std::filesystem::path out = scratch.path() / "out";
  std::filesystem::create_directory(out);
  RunSettings settings;
  settings.outputDirectory = out;
  settings.threadCount = 1;
  ASSERT_TRUE(runInference(data.string(), InferenceParameters{}, settings).ok());

  ResultsWindowContent content;
  std::string message;
  ASSERT_TRUE(loadResultsFolder(out, content, message)) << message;
  EXPECT_EQ(summaryValue(content, "Run record"), "(no row Run record)");
  const std::string shown = (scratch.path() / "r\xef\xbf\xbdsum\xef\xbf\xbd.dat").string();
  EXPECT_EQ(summaryValue(content, "Data file"), shown);

  std::ifstream file(out / "run.json", std::ios::binary);
  const nlohmann::json record = nlohmann::json::parse(file);
  std::string hex;
  for (const unsigned char c : data.string()) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 0x0F];
  }
  EXPECT_EQ(record["data_file"]["path"], shown);
  EXPECT_EQ(record["data_file"]["path_bytes_hex"], hex);
}

TEST_F(ResultsFolder, MissingOrBrokenFilesAreNamed) {
  const std::filesystem::path copy = folder_ / "copy";
  const struct {
    const char* name;
    const char* file;     // replaced or removed in a copy of the folder
    const char* content;  // nullptr: removed
    std::string expected;
  } cases[] = {
      {"NoNetworkTable", "GRN.tsv", nullptr,
       (copy / "GRN.tsv").string() + ": not found; a results folder holds GRN.tsv, "
                                     "GRN.deviation.tsv and Kentrace.log of a finished run"},
      {"NoDeviations", "GRN.deviation.tsv", nullptr, (copy / "GRN.deviation.tsv").string() + ": not found"},
      {"NoLog", "Kentrace.log", nullptr, (copy / "Kentrace.log").string() + ": not found"},
      {"BrokenNetworkTable", "GRN.tsv", "\tA\tB\nA\t1\t2\nB\t3\n", (copy / "GRN.tsv").string()},
      {"DeviationsOfAnotherNetwork", "GRN.deviation.tsv", "\tA\tB\nA\t1\t2\nB\t3\t4\n",
       "not the deviations of this run"},
      {"UnfinishedLog", "Kentrace.log", "The Iteration number is    1\r\n",
       (copy / "Kentrace.log").string() + ": the run did not finish"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(copy);
    std::filesystem::create_directory(copy);
    for (const char* file : {"GRN.tsv", "GRN.deviation.tsv", "Kentrace.log"}) {
      std::filesystem::copy_file(folder_ / file, copy / file);
    }
    if (c.content == nullptr) {
      std::filesystem::remove(copy / c.file);
    } else {
      writeText(copy / c.file, c.content);
    }
    ResultsWindowContent content;
    content.title = "untouched";
    std::string message;
    EXPECT_FALSE(loadResultsFolder(copy, content, message));
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_EQ(content.title, "untouched");
  }
  std::string message;
  ResultsWindowContent content;
  EXPECT_FALSE(loadResultsFolder(folder_ / "GRN.tsv", content, message));
  EXPECT_EQ(message, (folder_ / "GRN.tsv").string() + ": not a folder");
}

TEST(LoggedConvergence, OneObjectivePerIteration) {
  const struct {
    const char* name;
    const char* log;
    std::vector<double> objectives;
    bool finished;
  } cases[] = {
      // Two datasets: each iteration ends in an objective pair, whose second value counts.
      {"Pairs",
       "The initial value of object funciton is         0.2579095702\r\n"
       "The Iteration number is    1\r\n"
       "Return values of the LP solver    0   -2.433159\r\n"
       "The values of object funciton is         0.2579095702        0.1250000000\r\n"
       "The Iteration number is    2\r\n"
       "The values of object funciton is         0.1250000000        0.1000000000\r\n"
       "The computation is finished, please check the results file! \r\n",
       {0.125, 0.1}, true},
      // One dataset: a single iteration and no pair; it stands at the initial objective.
      {"SingleDataset",
       "The initial value of object funciton is         0.5000000000\r\n"
       "The Iteration number is    1\r\n"
       "The computation is finished, please check the results file! \r\n",
       {0.5}, true},
      {"Unfinished", "The initial value of object funciton is         0.5000000000\n", {}, false},
  };
  for (const auto& c : cases) {
    const LoggedConvergence read = readLoggedConvergence(c.log);
    EXPECT_EQ(read.objectives, c.objectives) << c.name;
    EXPECT_EQ(read.finished, c.finished) << c.name;
  }
  // A field too narrow for its value is read as NaN.
  const LoggedConvergence wide = readLoggedConvergence(
      "The initial value of object funciton is         0.5000000000\n"
      "The Iteration number is    1\n"
      "The values of object funciton is         0.5000000000********************\n");
  ASSERT_EQ(wide.objectives.size(), 1u);
  EXPECT_TRUE(std::isnan(wide.objectives[0]));
}

}  // namespace
}  // namespace kintrace

namespace kintrace {
namespace {

TEST(ResultsSummaryOfARun, EndsWithTheRunRecordsLinesWhenTheFolderHasOne) {
  testing::ScratchFolder scratch;
  RunSummary summary;
  summary.iterations = 2;
  summary.stages = {{"datasets", 0.03}, {"joint", 0.02}};
  const auto labels = [&] {
    std::vector<std::string> found;
    for (const SummaryRow& row :
         summaryRows(figuresOfRun("/d/x.dat", InferenceParameters{}, summary,
                                  scratch.path().string()),
                     LinkTally{})) {
      found.push_back(row.label + "=" + row.value);
    }
    return found;
  };
  const std::vector<std::string> without = labels();
  ASSERT_FALSE(without.empty());
  EXPECT_EQ(without.back(), "Output folder=" + scratch.path().string());
  EXPECT_NE(std::find(without.begin(), without.end(), "Run time=0.1 s"), without.end());  // 0.05 s

  writeText(scratch.path() / "run.json",
            R"({"kintrace_version": "0.2.0", "started_utc": "2027-01-02T10:00:00Z"})");
  const std::vector<std::string> with = labels();
  ASSERT_EQ(with.size(), without.size() + 2);
  EXPECT_EQ(with[with.size() - 2], "Made by=Kintrace 0.2.0");
  EXPECT_EQ(with.back(), "Started (UTC)=2027-01-02T10:00:00Z");
}

}  // namespace
}  // namespace kintrace

namespace kintrace {
namespace {

// A run with leave-one-out stability on five time courses: the window reads the shares back the
// same way after the run and when the folder is opened later; each is a whole number of fifths.
TEST(LeaveOneOutStability, ReadBackAfterTheRunAndWhenTheFolderIsOpened) {
  testing::ScratchFolder scratch;
  RecordingObserver reported;
  RunSettings settings;
  settings.outputDirectory = scratch.path();
  settings.observer = &reported;
  settings.stability = true;
  const RunOutcome outcome = runInference(KINTRACE_SHARED_DATA_DIR "/DREAM4_size10_1.dat",
                                          InferenceParameters{}, settings);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
  ASSERT_EQ(outcome.summary.leaveOneOutRuns, 5);

  RunResults afterRun = reported.results;
  std::string message;
  ASSERT_TRUE(readLeaveOneOutStability(scratch.path(), afterRun, message)) << message;
  ResultsWindowContent opened;
  ASSERT_TRUE(loadResultsFolder(scratch.path(), opened, message)) << message;
  EXPECT_EQ(opened.results.stability, afterRun.stability);
  ASSERT_EQ(afterRun.stability.size(), afterRun.network.size());
  for (double share : afterRun.stability) {
    EXPECT_GE(share, 0.0);
    EXPECT_LE(share, 1.0);
    EXPECT_EQ(share * 5, std::round(share * 5)) << share;
  }

  // Without the file there is nothing to read, and the message names it.
  std::filesystem::remove(scratch.path() / "GRN.stability.tsv");
  EXPECT_FALSE(readLeaveOneOutStability(scratch.path(), afterRun, message));
  EXPECT_NE(message.find("GRN.stability.tsv"), std::string::npos) << message;
  EXPECT_TRUE(afterRun.stability.empty());
}

}  // namespace
}  // namespace kintrace
