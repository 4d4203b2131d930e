/*
 * Checks how a run's square weight matrix is read back, from the fixed-width text of GRN.dat and
 * from the tab-separated GRN.tsv, and which of the two is used when both exist. Two tests produce
 * their input with the output library's writers, so writer and reader must agree on layout and on
 * row and column order; the others use handmade text or files. Each read reports through a Status
 * and fills a NetworkMatrix owned by the test. Refusals are checked by message text, since the
 * message must lead a user to the bad line or field.
 */
#include "interchange/network_matrix_reader.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/matrix_files.h"
#include "output/network_table_file.h"
#include "test_support/scratch_folder.h"

namespace kintrace::interchange {
namespace {

// The writer takes the values column by column, so the fourth one, -0.25, comes back as weights(1,
// 2). Six decimals turn 12.3456789 into 12.345679 and -3.0e-7 into zero; a negative zero would
// still compare equal to the expected 0.0.
TEST(NetworkMatrixReader, ReadsWhatTheProgramsWriterWrites) {
  // Written by the output library's own GRN.dat writer (CR LF ends, fixed (10, 6) fields).
  const std::vector<double> columnMajor = {0.5, 0.0, -0.000001, -0.25, 1.5, 99.75,
                                           -3.0e-7, 12.3456789, 0.0};
  const testing::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  ASSERT_TRUE(writeNetworkMatrixFile(folder, columnMajor, 3).ok);
  NetworkMatrix network;
  Status status = readNetworkMatrixFile(folder / networkMatrixFileName,
                                                   UnreadableFieldPolicy::Fail, network);
  ASSERT_TRUE(status.ok()) << status.message();
  ASSERT_EQ(network.weights.rows(), 3);
  // Values as rounded to six decimals by the file.
  const double expected[3][3] = {{0.5, -0.25, 0.0}, {0.0, 1.5, 12.345679}, {-0.000001, 99.75, 0.0}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(network.weights(i, j), expected[i - 1][j - 1]);
  }
}

TEST(NetworkMatrixReader, FieldsWithoutAValueFailOrReadAsZeroByPolicy) {
  // Both lines are 20 characters, two fields of 10. The asterisks touch the number before them, so
  // fields have to be cut by column, not at spaces.
  const std::string text =
      "  0.500000**********\n"
      "       NaN -1.000000\n";
  NetworkMatrix network;
  Status status = parseNetworkMatrix(text, "GRN.dat", UnreadableFieldPolicy::Fail, network);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("GRN.dat, line 1, field 2 (columns 11-20)"), std::string::npos)
      << status.message();
  // The same message also names the second bad field, so parsing must go on past the first one to
  // report both.
  EXPECT_NE(status.message().find("GRN.dat, line 2, field 1 (columns 1-10)"), std::string::npos);

  // Under this policy the same two fields become zeros with one warning apiece, and the readable
  // neighbours keep their values.
  status = parseNetworkMatrix(text, "GRN.dat", UnreadableFieldPolicy::TreatAsZero, network);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(network.warnings.size(), 2u);
  EXPECT_EQ(network.weights(1, 1), 0.5);
  EXPECT_EQ(network.weights(1, 2), 0.0);
  EXPECT_EQ(network.weights(2, 1), 0.0);
  EXPECT_EQ(network.weights(2, 2), -1.0);
}

TEST(NetworkMatrixReader, RefusesMalformedFilesNamingTheLine) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // 100,000 one-character lines would ask for a 100,000 x 100,000 matrix (80 GB): the first line
  // is refused before anything is allocated.
  std::string manyLines;
  for (int i = 0; i < 100000; ++i) manyLines += "1\n";
  const Case cases[] = {
      {manyLines.c_str(), "GRN.dat, line 1: 1 characters; a network of 100000 lines"},
      {"  0.500000  0.100000\r  0.1\r", "GRN.dat, line 2: 5 characters"},
      {"  0.500000  0.1\x1B[2JX\n  0.200000  0.300000\n",
       "field 2 (columns 11-20): \"0.1\\x1B[2JX\""},
      {"", "holds no network"},
      {"  0.500000  0.100000\n  0.1\n", "GRN.dat, line 2: 5 characters"},
      {"  0.500000  0.100000\n  0.2-0.10  0.300000\n", "GRN.dat, line 2, field 1 (columns 1-10)"},
      {"  0.500000  0.10000x\n  0.200000  0.300000\n",
       "line 1, field 2 (columns 11-20): \"0.10000x\""},
  };
  for (const Case& c : cases) {
    NetworkMatrix network;
    Status status =
        parseNetworkMatrix(c.text, "GRN.dat", UnreadableFieldPolicy::Fail, network);
    EXPECT_FALSE(status.ok()) << c.text;
    EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
  }
}

// The file is read with the shared line limit: a file without line ends is refused once a line
// passes it, not read to the end of memory; a device such as /dev/zero is not read at all.
TEST(NetworkMatrixReader, RefusesALineLongerThanTheLimitAndDevices) {
  testing::ScratchFolder folder;
  const std::filesystem::path zeros = folder.path() / "zeros.dat";
  // A sparse file: 100 MiB of zero bytes that take no room on the disk.
  { std::ofstream create(zeros); }
  // 100 << 20 is 104,857,600 bytes without a line end, beyond the limit of 64 MiB (67,108,864
  // bytes). The stream above creates the file and closes it first, because resize_file needs an
  // existing file.
  std::filesystem::resize_file(zeros, std::uintmax_t{100} << 20);
  NetworkMatrix network;
  Status status = readNetworkMatrixFile(zeros, UnreadableFieldPolicy::Fail, network);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("zeros.dat, line 1: the line is longer than 64 MiB"),
            std::string::npos)
      << status.message();
  // /dev/zero never reaches an end, so the kind of file has to be checked before reading its
  // content.
  status = readNetworkMatrixFile("/dev/zero", UnreadableFieldPolicy::Fail, network);
  EXPECT_EQ(status.message(), "cannot read /dev/zero: it is a device, not a regular file");
}

}  // namespace
}  // namespace kintrace::interchange

namespace kintrace::interchange {
namespace {

// With six decimals 1234.5 becomes 1234.500000 and -453.8 becomes -453.800000, 11 characters each,
// one more than a field holds.
TEST(RunNetworkReader, PrefersTheFullPrecisionTableBesideGrnDat) {
  // 1234.5 and -453.8 do not fit GRN.dat's fields (asterisks there); GRN.tsv holds them exactly.
  const std::vector<double> columnMajor = {1234.5, 0.1, -453.8, 1.0 / 3.0};
  const testing::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  ASSERT_TRUE(writeNetworkMatrixFile(folder, columnMajor, 2).ok);
  const std::vector<std::string> names = {"A", "B"};
  ASSERT_TRUE(writeNetworkTableFile(folder, names, columnMajor, 2).ok);

  NetworkMatrix network;
  std::filesystem::path readFrom;
  // The caller asks for GRN.dat; readFrom tells which file the weights really came from.
  const Status status = readRunNetwork(folder / networkMatrixFileName,
                                                  UnreadableFieldPolicy::Fail, network, readFrom);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(readFrom, folder / "GRN.tsv");
  ASSERT_EQ(network.weights.rows(), 2);
  // The index undoes the column-major order: weights(1, 2) is element 0 + 2 * 1 = 2, which is
  // -453.8. Exact equality on 1.0 / 3.0 shows that the table was read, since GRN.dat would give
  // 0.333333.
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 2; ++i)
      EXPECT_EQ(network.weights(i, j), columnMajor[static_cast<std::size_t>(i - 1 + 2 * (j - 1))]);

  // Without the table, GRN.dat's asterisks stop the read.
  std::filesystem::remove(folder / "GRN.tsv");
  EXPECT_FALSE(readRunNetwork(folder / networkMatrixFileName, UnreadableFieldPolicy::Fail,
                              network, readFrom)
                   .ok());
  // readFrom is set even though the read failed, so the file at fault can still be named.
  EXPECT_EQ(readFrom, folder / networkMatrixFileName);
}

// Cell counts include the row name and line numbers include the header, so "B\t3" on the third
// line is 2 cells. A nan is refused as not finite, apart from text that is no number at all.
TEST(RunNetworkReader, MalformedTablesNameTheLine) {
  const struct {
    const char* name;
    const char* text;
    const char* expected;  // part of the message
  } cases[] = {
      {"ShortRow", "\tA\tB\r\nA\t1\t2\r\nB\t3\r\n", "line 3: 2 cells"},
      {"NotANumber", "\tA\tB\nA\t1\tx\nB\t3\t4\n", "line 2, cell 3"},
      {"NotFinite", "\tA\tB\nA\t1\tnan\nB\t3\t4\n", "not a finite number"},
      {"MissingRow", "\tA\tB\nA\t1\t2\n", "needs 2 rows"},
      {"NoNames", "\n", "holds no network"},
  };
  for (const auto& c : cases) {
    NetworkMatrix network;
    const Status status = parseNetworkTable(c.text, "GRN.tsv", network);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_NE(status.message().find(c.expected), std::string::npos) << c.name << ": " << status.message();
  }
  NetworkMatrix network;
  // A negative zero and a value as small as 2.5e-300 are valid here; the latter must arrive
  // unrounded, whereas six fixed decimals would make it zero.
  ASSERT_TRUE(parseNetworkTable("\tA\tB\nA\t-0\t2.5e-300\nB\t3\t4\n", "GRN.tsv", network).ok());
  EXPECT_EQ(network.weights(1, 2), 2.5e-300);
  EXPECT_EQ(network.weights(2, 1), 3.0);
}

}  // namespace
}  // namespace kintrace::interchange
