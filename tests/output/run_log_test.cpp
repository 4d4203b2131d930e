/*
 * Feeds records to a RunLog and checks the bytes that come out, in memory through openInMemory and
 * on disk through open. The in-memory tests fix the text and length of the records, down to blanks
 * and the CR LF. The disk tests cover an earlier log or a link in the way, a folder that is
 * missing and a file that can grow no further. A log is opened first, then given its records, and
 * close reports whether the writing succeeded. The last test covers the memory a log keeps of
 * numbers that are not finite, which opening it again clears.
 */
#include "output/run_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "record_lines.h"

namespace kintrace {
namespace {

using testing::linesOf;
using testing::readWholeFile;
using testing::ScratchFolder;

// One record call and the lines it must produce. The lines are given without CR LF, which the test
// adds, and there are several when a record wraps.
struct RecordCase {
  const char* name;
  std::function<void(RunLog&)> write;
  std::vector<std::string> expectedLines;
};

class RunLogRecords : public ::testing::TestWithParam<RecordCase> {};

// The whole buffer is compared, so a missing last CR LF or an extra line fails too. The buffer is
// declared before the log that writes into it, so it outlives the log.
TEST_P(RunLogRecords, WritesExactLines) {
  std::string bytes;
  RunLog log;
  log.openInMemory(bytes);
  GetParam().write(log);
  ASSERT_TRUE(log.close().ok);
  std::string expected;
  for (const auto& line : GetParam().expectedLines) expected += line + "\r\n";
  EXPECT_EQ(bytes, expected);
}

// Shared by two records that wrap differently: a matrix row takes six values per line and a final
// network row three, so seven leave one over in both. 3.0E-7 becomes 0.000000 at six decimals, but
// below 0.1 the free form switches to an exponent and keeps its digits.
const std::vector<double> kSevenValues = {1.0, -2.5, 0.125, 100000.0, -10000.0, 3.0E-7, 7.0};

// A matrix row is one blank plus twelve characters per value, so two values make 1 + 2 * 12 = 25
// characters. A final network row has no leading blank and gives each value 24 characters,
// trailing blanks included, so these must not be trimmed from the expected text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RunLogRecords,
    ::testing::Values(
        RecordCase{"matrixRowOfTwo",
                   [](RunLog& log) { log.logMatrixRow(std::vector<double>{0.5, -1.25}); },
                   {"     0.500000   -1.250000"}},
        // Seven values: six on a 73-column line, one on a 13-column line; 100000 and -10000 need
        // 13 characters at six decimals and become asterisks; 0.125 is a tie that stays exact.
        RecordCase{"matrixRowOfSeven", [](RunLog& log) { log.logMatrixRow(kSevenValues); },
                   {" " + std::string("    1.000000") + "   -2.500000" + "    0.125000" +
                        std::string(24, '*') + "    0.000000",
                    "     7.000000"}},
        RecordCase{"inverseSingularValue",
                   [](RunLog& log) { log.logInverseSingularValue(0.25); },
                   {"inverse of the singular value" + std::string(10, ' ') + "0.25000000"}},
        RecordCase{"experimentCountWarning",
                   [](RunLog& log) { log.logExperimentCountWarning(); },
                   {" The Number of Experiments is not right!"}},
        RecordCase{"datasetWeight", [](RunLog& log) { log.logDatasetWeight(0.333333333); },
                   {"     0.333333"}},
        RecordCase{"separator", [](RunLog& log) { log.logSeparator(); },
                   {" ***********************************"}},
        RecordCase{"initialObjective", [](RunLog& log) { log.logInitialObjective(12.5); },
                   {"The initial value of object funciton is " + std::string(7, ' ') + "12.5000000000"}},
        RecordCase{"iterationNumber", [](RunLog& log) { log.logIterationNumber(17); },
                   {"The Iteration number is   17"}},
        RecordCase{"solverResultTinyNegative",
                   [](RunLog& log) { log.logSolverResult(-1, -3.0E-7); },
                   {"Return values of the LP solver   -1   -0.000000"}},
        RecordCase{"solverResultTinierNegative",
                   [](RunLog& log) { log.logSolverResult(0, -3.0E-8); },
                   {"Return values of the LP solver    0    0.000000"}},
        RecordCase{"objectivePair", [](RunLog& log) { log.logObjectivePair(2.0, 1.75); },
                   {"The values of object funciton is " + std::string(8, ' ') + "2.0000000000" +
                    std::string(8, ' ') + "1.7500000000"}},
        RecordCase{"finalNetworkHeading", [](RunLog& log) { log.logFinalNetworkHeading(); },
                   {" The final strength and influence of genes matrix"}},
        RecordCase{"finalNetworkRowOfSeven",
                   [](RunLog& log) { log.logFinalNetworkRow(kSevenValues); },
                   {std::string("   1.00000000000000     ") + "  -2.50000000000000     " +
                        "  0.125000000000000     ",
                    std::string("   100000.000000000     ") + "  -10000.0000000000     " +
                        "  3.000000000000000E-007",
                    "   7.00000000000000     "}},
        // The fraction arrives in single precision: 0.1f is 0.100000001490116... widened.
        RecordCase{"nonZeroCount", [](RunLog& log) { log.logNonZeroCount(12, 0.1F); },
                   {"The number of the non zero element       12    0.100000"}},
        RecordCase{"confidence", [](RunLog& log) { log.logConfidence(0.5, -0.0625); },
                   {"The Confidence Evaluation     0.500000   -0.062500"}},
        RecordCase{"closing", [](RunLog& log) { log.logClosing(); },
                   {"The computation is finished, please check the results file! "}},
        // A long message stays on one line, where the free-form records would break it.
        RecordCase{"runStopped",
                   [](RunLog& log) {
                     log.logRunStopped("cannot open data file " + std::string(80, 'x') +
                                       ".dat: No such file or directory");
                   },
                   {"The run stopped: cannot open data file " + std::string(80, 'x') +
                    ".dat: No such file or directory"}},
        RecordCase{"runCancelled", [](RunLog& log) { log.logRunCancelled(); },
                   {"The run stopped: cancelled; no result file in this folder was replaced"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The record widths the log's readers rely on.
TEST(RunLog, EachRecordKindHasItsLineLength) {
  std::string bytes;
  RunLog log;
  log.openInMemory(bytes);
  log.logInverseSingularValue(1.0);
  log.logExperimentCountWarning();
  log.logDatasetWeight(1.0);
  log.logSeparator();
  log.logInitialObjective(1.0);
  log.logIterationNumber(1);
  log.logSolverResult(0, 1.0);
  log.logObjectivePair(1.0, 1.0);
  log.logFinalNetworkHeading();
  log.logNonZeroCount(1, 1.0F);
  log.logConfidence(1.0, 1.0);
  log.logClosing();
  ASSERT_TRUE(log.close().ok);
  std::vector<std::size_t> lengths;
  for (const auto& line : linesOf(bytes)) lengths.push_back(line.size());
  // The lengths follow the order of the calls above and leave out the CR LF. The first is 29
  // characters of text plus a 20-character number, 49; the solver result is 30 + 5 + 12 = 47. A
  // record that wrapped would add an entry and fail the comparison. The closing line's 60 includes
  // its trailing blank.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{49, 40, 13, 36, 60, 28, 47, 73, 49, 55, 50, 60}));
}

TEST(RunLog, OpenReplacesAnEarlierLogInTheFolder) {
  ScratchFolder folder;
  // With a log already there, an open that appended would leave this line at the start of the file
  // read below.
  testing::writeFileBytes(folder.path() / runLogFileName, "an earlier run's log\r\n");
  RunLog log;
  ASSERT_TRUE(log.open(folder.path() / runLogFileName).ok);
  log.logClosing();
  ASSERT_TRUE(log.close().ok);
  EXPECT_EQ(readWholeFile(folder.path() / runLogFileName),
            "The computation is finished, please check the results file! \r\n");
}

// A failed open is remembered: records given afterwards are dropped, and both status and close
// still report failure, so code that logs need not check before each record.
TEST(RunLog, UnopenableLogReportsFailureAndIgnoresRecords) {
  ScratchFolder folder;
  const auto missing = folder.path() / "no-such-folder";
  RunLog log;
  const auto opened = log.open(missing / runLogFileName);
  EXPECT_FALSE(opened.ok);
  EXPECT_EQ(opened.message, "cannot create " + (missing / runLogFileName).string() +
                                ": No such file or directory");
  log.logSeparator();
  EXPECT_FALSE(log.status().ok);
  EXPECT_FALSE(log.close().ok);
}

// Records written before a write failure stay in the log: the log is written in place. The file
// size limit stands in for a full disk (it also applies when the tests run as root).
TEST(RunLog, RecordsBeforeAWriteFailureStayInTheFile) {
  ScratchFolder folder;
  RunLog log;
  ASSERT_TRUE(log.open(folder.path() / runLogFileName).ok);
  log.logIterationNumber(1);
  log.logSeparator();
  // What the same records look like in memory, for comparison.
  std::string expected;
  {
    RunLog memory;
    // The expected bytes come from the same record calls, so this test does not depend on the
    // exact wording of the records.
    memory.openInMemory(expected);
    memory.logIterationNumber(1);
    memory.logSeparator();
    (void)memory.close();
  }
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  // By default SIGXFSZ ends the process. When it is ignored, the write fails with EFBIG instead,
  // whose text is the "File too large" looked for below.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft one
  // again without privileges.
  rlimit limited = original;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // Each row takes 1 + 6 * 12 + 2 = 75 bytes, so 200 rows come to 15000 and run well past the 4096
  // allowed.
  for (int row = 0; row < 200; ++row) log.logMatrixRow(std::vector<double>(6, 1.0));
  const auto closed = log.close();
  // The limit holds for the whole process, so it is lifted before the checks, which may themselves
  // write output, and before other tests run.
  setrlimit(RLIMIT_FSIZE, &original);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(closed.ok);
  EXPECT_NE(closed.message.find((folder.path() / runLogFileName).string()), std::string::npos)
      << closed.message;
  EXPECT_NE(closed.message.find("File too large"), std::string::npos) << closed.message;
  const auto kept = readWholeFile(folder.path() / runLogFileName);
  EXPECT_EQ(kept.substr(0, expected.size()), expected);
  // Only an upper bound is checked: how many of the rows reached the file before the failure is
  // left open.
  EXPECT_LE(kept.size(), 4096U);
}

// A link in place of the log is replaced by the log itself; the file it points at keeps its bytes.
TEST(RunLog, OpenReplacesALinkWithoutFollowingIt) {
  ScratchFolder folder;
  const auto target = folder.path() / "someone-elses-file";
  testing::writeFileBytes(target, "precious\n");
  const auto path = folder.path() / runLogFileName;
  std::filesystem::create_symlink(target, path);
  RunLog log;
  ASSERT_TRUE(log.open(path).ok);
  log.logClosing();
  ASSERT_TRUE(log.close().ok);
  EXPECT_EQ(readWholeFile(target), "precious\n");
  // symlink_status looks at the path itself. Plain status would follow a link and accept one that
  // points at a regular file.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
  EXPECT_EQ(readWholeFile(path), "The computation is finished, please check the results file! \r\n");
}

// The log names the first record that was given a NaN or an infinity; finite numbers, however
// large, are not reported, and opening the log again forgets what was seen.
TEST(RunLog, RemembersTheFirstRecordGivenANumberThatIsNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(RunLog&)> write;
    const char* expected;  // null: nothing reported
  };
  const std::vector<Case> cases = {
      {"AllFinite",
       [](RunLog& log) {
         // Both values are far too wide for their fields and print as asterisks, yet they are
         // finite: what counts is the number given, not how it prints.
         log.logMatrixRow(std::vector<double>{1e300, -1e300});
         log.logObjectivePair(2.0, 1.0);
         log.logNonZeroCount(3, 0.5F);
       },
       nullptr},
      {"NanObjectiveThenInfiniteRow",
       [=](RunLog& log) {
         log.logDatasetWeight(0.5);
         // The finite weight before this must not be reported, and the infinite row after it must
         // not replace this record as the first.
         log.logObjectivePair(1.0, nan);
         log.logFinalNetworkRow(std::vector<double>{0.0, infinity});
       },
       "the objective of an iteration"},
      {"NegativeInfinityInAMatrixRow",
       [=](RunLog& log) { log.logMatrixRow(std::vector<double>{0.5, 2.0, -infinity}); },
       "a row of transformed expression values"},
      {"NanFraction", [=](RunLog& log) { log.logNonZeroCount(0, static_cast<float>(nan)); },
       "the fraction of links"},
      {"InfiniteConfidence", [=](RunLog& log) { log.logConfidence(infinity, 1.0); },
       "the confidence evaluation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    RunLog log;
    log.openInMemory(bytes);
    c.write(log);
    if (c.expected == nullptr) {
      EXPECT_EQ(log.firstNonFiniteRecord(), nullptr);
    } else {
      ASSERT_NE(log.firstNonFiniteRecord(), nullptr);
      EXPECT_STREQ(log.firstNonFiniteRecord(), c.expected);
    }
    // Opened again without a close in between. Where a record was reported above, this shows that
    // opening clears it.
    log.openInMemory(bytes);
    EXPECT_EQ(log.firstNonFiniteRecord(), nullptr);
  }
}

}  // namespace
}  // namespace kintrace
