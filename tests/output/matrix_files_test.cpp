/*
 * Checks the fixed-width text files GRN.dat and CC.dat, and what happens to an existing file when
 * writing fails. Matrices go in column by column and come out as one line per row, in
 * ten-character fields with six decimals and no separator. CC.dat wraps each block in a numbered
 * header and a blank separator line and zeroes entries up to a threshold. The AtomicReplacement
 * fixture plants an earlier GRN.dat and provokes failures at creating, writing and renaming.
 */
#include "output/matrix_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <limits>
#include <string>
#include <vector>

#include "record_lines.h"

namespace kintrace {
namespace {

using testing::entriesOf;
using testing::readWholeFile;
using testing::ScratchFolder;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// One blank, two tabs and 31 blanks make 34 bytes, plus CR LF.
const std::string kSeparatorLine = " \t\t" + std::string(31, ' ') + "\r\n";

// Builds a column-major n x n matrix from rows written as they read.
std::vector<double> fromRows(const std::vector<std::vector<double>>& rows) {
  // The rows must form a square. {{0.5, -0.25}, {0.0, 1.5}} is stored as 0.5, 0.0, -0.25, 1.5.
  const auto n = rows.size();
  std::vector<double> matrix(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) matrix[i + j * n] = rows[i][j];
  }
  return matrix;
}

TEST(NetworkMatrixFile, WritesRowsOfTenColumnFields) {
  ScratchFolder folder;
  const auto matrix = fromRows({{0.5, -0.25}, {0.0, 1.5}});
  ASSERT_TRUE(writeNetworkMatrixFile(folder.path(), matrix, 2).ok);
  EXPECT_EQ(readWholeFile(folder.path() / "GRN.dat"), "  0.500000 -0.250000\r\n  0.000000  1.500000\r\n");
}

// 1000.000000 and -100.000000 need 11 characters, so each becomes ten asterisks, and the two
// fields run together as twenty. 999.999999 and -99.999999 fill their ten characters exactly,
// which is why the former touches the field before it.
TEST(NetworkMatrixFile, WritesEveryValueAsItIs) {
  ScratchFolder folder;
  const auto matrix = fromRows({{1000.0, -100.0, -0.0}, {kNaN, -3.0E-7, 999.9999994}, {
                                    -99.9999994, 1.0E-7, -1.0E-7}});
  ASSERT_TRUE(writeNetworkMatrixFile(folder.path(), matrix, 3).ok);
  EXPECT_EQ(readWholeFile(folder.path() / "GRN.dat"),
            "********************  0.000000\r\n"
            "       NaN -0.000000999.999999\r\n"
            "-99.999999  0.000000  0.000000\r\n");
}

TEST(NetworkMatrixFile, NoVariablesGivesAnEmptyFile) {
  ScratchFolder folder;
  ASSERT_TRUE(writeNetworkMatrixFile(folder.path(), {}, 0).ok);
  ASSERT_TRUE(std::filesystem::exists(folder.path() / "GRN.dat"));
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "GRN.dat"), 0U);
}

// The second file is shorter, 12 bytes after 44, so leftovers of the first would show. The folder
// listing also proves that no temporary file remains.
TEST(NetworkMatrixFile, SecondWriteReplacesTheFirst) {
  ScratchFolder folder;
  ASSERT_TRUE(writeNetworkMatrixFile(folder.path(), fromRows({{1, 2}, {3, 4}}), 2).ok);
  ASSERT_TRUE(writeNetworkMatrixFile(folder.path(), fromRows({{7}}), 1).ok);
  EXPECT_EQ(readWholeFile(folder.path() / "GRN.dat"), "  7.000000\r\n");
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"GRN.dat"});
}

// Two variables need 2 * 2 = 4 values, and the call is refused before anything appears in the
// folder.
TEST(NetworkMatrixFile, TooFewValuesIsRefused) {
  ScratchFolder folder;
  const auto status = writeNetworkMatrixFile(folder.path(), std::vector<double>(3), 2);
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.message.find("GRN.dat"), std::string::npos);
  EXPECT_TRUE(entriesOf(folder.path()).empty());
}

TEST(CoexpressionFile, SingleBlockWithHeaderAndSeparator) {
  ScratchFolder folder;
  // -0.0 and NaN are written as zero, -3e-7 (not zero) with its own value.
  const auto block = fromRows({{1.0, -0.0}, {kNaN, -3.0E-7}});
  ASSERT_TRUE(writeCoexpressionFile(folder.path(), block, 1, 2, 0.0).ok);
  const std::string expected = "The Dataset number is  001\r\n"
                               "  1.000000  0.000000\r\n"
                               "  0.000000 -0.000000\r\n" +
                               kSeparatorLine;
  const auto written = readWholeFile(folder.path() / "CC.dat");
  EXPECT_EQ(written, expected);
  // Header 26 + 2, two rows of two ten-character fields plus CR LF, separator 34 + 2: 108 bytes in
  // total.
  EXPECT_EQ(written.size(), 26U + 2 + 2 * (10 * 2 + 2) + 34 + 2);
}

// An entry must exceed the threshold in magnitude to be kept: 0.5 becomes zero, while 0.5000001 is
// kept and prints as 0.500000.
TEST(CoexpressionFile, MagnitudeEqualToThresholdIsWrittenAsZero) {
  ScratchFolder folder;
  const auto block = fromRows({{0.5, -0.5}, {0.5000001, -0.6}});
  ASSERT_TRUE(writeCoexpressionFile(folder.path(), block, 1, 2, 0.5).ok);
  EXPECT_EQ(readWholeFile(folder.path() / "CC.dat"), "The Dataset number is  001\r\n"
                                                "  0.000000  0.000000\r\n"
                                                "  0.500000 -0.600000\r\n" +
                                                    kSeparatorLine);
}

// Block k starts n * n values after the one before, here a single value. -1234.500000 needs 12
// characters, hence the asterisks.
TEST(CoexpressionFile, EachBlockHasItsNumberAndSeparator) {
  ScratchFolder folder;
  // Two 1 x 1 blocks one after the other, then a value too wide for its field.
  const std::vector<double> blocks = {0.25, -1234.5};
  ASSERT_TRUE(writeCoexpressionFile(folder.path(), blocks, 2, 1, 0.0).ok);
  EXPECT_EQ(readWholeFile(folder.path() / "CC.dat"), "The Dataset number is  001\r\n"
                                                "  0.250000\r\n" +
                                                    kSeparatorLine +
                                                    "The Dataset number is  002\r\n"
                                                    "**********\r\n" +
                                                    kSeparatorLine);
}

TEST(CoexpressionFile, NoVariablesLeavesHeaderAndSeparatorOnly) {
  ScratchFolder folder;
  ASSERT_TRUE(writeCoexpressionFile(folder.path(), {}, 1, 0, 0.0).ok);
  EXPECT_EQ(readWholeFile(folder.path() / "CC.dat"), "The Dataset number is  001\r\n" + kSeparatorLine);
}

// The block number has three characters, so 999 still fits and 1000 does not. With no variables, a
// thousand blocks need no data.
TEST(CoexpressionFile, BlockNumberOfFourDigitsBecomesAsterisks) {
  ScratchFolder folder;
  ASSERT_TRUE(writeCoexpressionFile(folder.path(), {}, 1000, 0, 0.0).ok);
  const auto written = readWholeFile(folder.path() / "CC.dat");
  const std::string last = "The Dataset number is  ***\r\n" + kSeparatorLine;
  // Guards the subtraction below, which would wrap around if the file were shorter than the
  // expected ending.
  ASSERT_GE(written.size(), last.size());
  EXPECT_EQ(written.substr(written.size() - last.size()), last);
  EXPECT_NE(written.find("The Dataset number is  999\r\n"), std::string::npos);
}

// Failures while writing a result file: the earlier file stays as it was and no temporary file is
// left in the folder.
class AtomicReplacement : public ::testing::Test {
 protected:
  void SetUp() override {
    earlier = "an earlier GRN.dat\r\n";
    testing::writeFileBytes(folder.path() / "GRN.dat", earlier);
  }
  void expectEarlierFileAlone() {
    EXPECT_EQ(readWholeFile(folder.path() / "GRN.dat"), earlier);
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"GRN.dat"});
  }
  ScratchFolder folder;
  std::string earlier;
};

// The file size limit stands in for a disk that fills up halfway (it applies to root as well).
TEST_F(AtomicReplacement, WriteFailureKeepsEarlierFile) {
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit fail with an
  // error that the writer can report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = original;
  // Lowering the soft limit alone allows it to be raised again without privileges. The 16080 bytes
  // to be written are far above 1024.
  limited.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::vector<double> large(40 * 40, 0.5);  // 40 lines of 402 bytes
  const auto status = writeNetworkMatrixFile(folder.path(), large, 40);
  // Restored before the expectations, so that the limit does not affect later output of the test
  // program.
  setrlimit(RLIMIT_FSIZE, &original);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "cannot write " + (folder.path() / "GRN.dat").string() +
                                ": File too large");
  expectEarlierFileAlone();
}

TEST_F(AtomicReplacement, UnwritableFolderKeepsEarlierFile) {
  std::filesystem::permissions(folder.path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (access(folder.path().c_str(), W_OK) == 0) {
    GTEST_SKIP() << "permissions do not stop this user (root) from writing";
  }
  const auto status = writeNetworkMatrixFile(folder.path(), fromRows({{1.0}}), 1);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "cannot create " + (folder.path() / "GRN.dat").string() +
                                ": Permission denied");
  // Entries can be removed from the folder again only with write permission.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
  expectEarlierFileAlone();
}

// The writer does not create the folder, and its message names the final file rather than a
// temporary one.
TEST_F(AtomicReplacement, MissingFolderNamesTheFile) {
  const auto missing = folder.path() / "missing";
  const auto status = writeCoexpressionFile(missing, std::vector<double>{1.0}, 1, 1, 0.0);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "cannot create " + (missing / "CC.dat").string() +
                                ": No such file or directory");
  expectEarlierFileAlone();
}

TEST_F(AtomicReplacement, FailedRenameRemovesTheTemporaryFile) {
  // A folder named CC.dat cannot be replaced by a file.
  std::filesystem::create_directory(folder.path() / "CC.dat");
  // The nested folder makes CC.dat non-empty and later shows that its contents were left alone.
  std::filesystem::create_directory(folder.path() / "CC.dat" / "inside");
  const auto status = writeCoexpressionFile(folder.path(), std::vector<double>{1.0}, 1, 1, 0.0);
  EXPECT_FALSE(status.ok);
  // Searching backwards from position 0 tests for a prefix, so the system's reason after the colon
  // is left open.
  EXPECT_EQ(status.message.rfind("cannot replace " + (folder.path() / "CC.dat").string() + ": ",
                                 0),
            0U)
      << status.message;
  EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{"CC.dat", "GRN.dat"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "CC.dat" / "inside"));
}

}  // namespace
}  // namespace kintrace
