// GRN.tsv: every value reads back to the same double, names stay in one cell.
#include "output/network_table_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "record_lines.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;

// Writes small tables through writeNetworkTableFile and writeLinkDeviationFile into a scratch
// folder and checks the bytes on disk. The matrix comes in flat and column-major while the file
// has one line per row, so cell (i, j) is compared with element i + n * j. One test parses the
// cells back into doubles, another compares a whole file as text, and the last checks that a
// refused call leaves no file. networkTableName cleans the names; its results are pinned in a
// table of their own.
TEST(NetworkTableFile, ValuesReadBackExactlyAndLinesEndWithCrLf) {
  ScratchFolder folder;
  // Column-major 3 x 3, with values GRN.dat's fixed fields cannot hold (1234.5, -453.8), one that
  // needs all 17 digits, the smallest subnormal and a negative zero.
  const std::vector<double> matrix = {0.1,     -453.8, 1.0 / 3.0,  //
                                      1234.5,  0.0,    -0.0,       //
                                      5e-324,  2.0,    -1e300};
  // Names arrive padded with blanks to nine characters. The padding goes, but the blank inside
  // "gene two" has to stay.
  const std::vector<std::string> names = {"G1       ", "gene two ", "Input1   "};
  ASSERT_TRUE(writeNetworkTableFile(folder.path(), names, matrix, 3).ok);
  const std::string text = readWholeFile(folder.path() / "GRN.tsv");
  ASSERT_EQ(text.substr(0, text.find("\r\n")), "\tG1\tgene two\tInput1");

  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    // getline splits at the LF only, so the CR is still the last character and is taken off before
    // the cells are split.
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    std::istringstream cells(line);
    std::string cell;
    std::getline(cells, cell, '\t');
    EXPECT_EQ(cell, networkTableName(names[static_cast<std::size_t>(i)]));
    for (int j = 0; j < 3; ++j) {
      ASSERT_TRUE(std::getline(cells, cell, '\t'));
      // Row 0, column 1 is element 3, so 1234.5 is the second value on the first data line.
      const double expected = matrix[static_cast<std::size_t>(i + 3 * j)];
      const double read = std::strtod(cell.c_str(), nullptr);
      EXPECT_EQ(read, expected) << cell;
      // 0.0 == -0.0 holds, so the sign is compared separately; element 5 is the negative zero.
      EXPECT_EQ(std::signbit(read), std::signbit(expected)) << cell;
    }
    EXPECT_FALSE(std::getline(cells, cell, '\t'));
  }
  EXPECT_FALSE(std::getline(lines, line));
}

TEST(NetworkTableFile, NamesKeepTabsAndLineEndsOutOfTheirCell) {
  // The backslash is itself escaped, so a name that literally contains \x09 cannot be mistaken for
  // an escaped tab. UTF-8 bytes pass unchanged.
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"plain    ", "plain"},
      {"a\tb", "a\\x09b"},
      {"cr\rlf\n", "cr\\x0Dlf\\x0A"},
      {"back\\", "back\\x5C"},
      {"\x1B[2J", "\\x1B[2J"},
      {"   ", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(networkTableName(c.name), c.written) << c.name;
}

// The deviation file has GRN.tsv's layout under its own name: row i holds the deviations of the
// links into variable i.
TEST(NetworkTableFile, DeviationFileHasTheLayoutOfTheNetworkTable) {
  ScratchFolder folder;
  // Element 1, 2.5, is row 1 of column 0: it belongs on G2's line under G1.
  const std::vector<double> deviation = {0.0, 2.5, std::sqrt(2.0), 1e-20};  // column-major 2 x 2
  const std::vector<std::string> names = {"G1       ", "G2       "};
  ASSERT_TRUE(writeLinkDeviationFile(folder.path(), names, deviation, 2).ok);
  EXPECT_EQ(readWholeFile(folder.path() / "GRN.deviation.tsv"),
            "\tG1\tG2\r\nG1\t0\t1.4142135623730951\r\nG2\t2.5\t1e-20\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "GRN.tsv"));
}

TEST(NetworkTableFile, MismatchedSizesAreRefusedWithoutAFile) {
  ScratchFolder folder;
  // Four values do fit 2 x 2; the single name is what does not match.
  const std::vector<double> matrix(4, 0.0);
  const std::vector<std::string> names = {"A"};
  EXPECT_FALSE(writeNetworkTableFile(folder.path(), names, matrix, 2).ok);
  EXPECT_FALSE(writeLinkDeviationFile(folder.path(), names, matrix, 2).ok);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "GRN.tsv"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "GRN.deviation.tsv"));
}

}  // namespace
}  // namespace kintrace
