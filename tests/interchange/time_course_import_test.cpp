/*
 * Checks the import of delimited text tables as time courses, from parsed text to the data file
 * the engine reads. Most tests parse a table, import it into an ImportedTimeCourses and look at
 * the result or at the refusal message. The round trips go further: they write the imported data
 * to a scratch folder and load it again with the engine's reader, so writer and reader are held to
 * the same layout. Prior links are applied after the import, because they are matched to the
 * variables it found, and before the file is written.
 */
#include "interchange/time_course_import.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/data_file_reader.h"
#include "interchange/data_file_writer.h"
#include "test_support/scratch_folder.h"

namespace kintrace::interchange {
namespace {

DelimitedTable tableFrom(const std::string& text, const std::string& name) {
  DelimitedTable table;
  Status status = parseDelimitedTable(text, name, table);
  EXPECT_TRUE(status.ok()) << status.message();
  return table;
}

// A data file read back by the program's own reader.
struct ReadBack {
  DataFileHeader header;      // by readDataFileHeader
  DataFileHeader readHeader;  // by the reader of a whole file
  // Filled by readHeader together with the header. Rows are targets and columns are sources,
  // counted from 1, with input rows placed after the genes.
  Matrix priorLinks;
  std::vector<DatasetBlock> blocks;
};

// gtest builds a new fixture object for each test, so the fixed file name used below cannot
// collide between tests.
class ImportRoundTrip : public ::testing::Test {
 protected:
  // Failures here are non-fatal because the function returns a value, so the result may be
  // incomplete. Callers therefore assert the number of blocks before indexing them.
  ReadBack writeAndReadBack(const ImportedTimeCourses& data) {
    const std::filesystem::path path = folder_ / "imported.dat";
    WriteStatus written = writeMultipleDatasetFile(path, data);
    EXPECT_TRUE(written.ok) << written.message;
    ReadBack back;
    Status status = readDataFileHeader(path, back.header);
    EXPECT_TRUE(status.ok()) << status.message();
    DataFileReader reader;
    status = reader.open(path);
    EXPECT_TRUE(status.ok()) << status.message();
    status = reader.readHeader(back.readHeader, back.priorLinks);
    EXPECT_TRUE(status.ok()) << status.message();
    // Each pass reads one block; the loop ends at the END line or on a failure.
    while (status.ok()) {
      // Declared inside the loop so that every pass starts from an empty block; the previous one
      // has been moved from.
      DatasetBlock block;
      bool blockRead = false;
      status = reader.readDatasetBlock(block, blockRead);
      EXPECT_TRUE(status.ok()) << status.message();
      if (!blockRead) break;
      back.blocks.push_back(std::move(block));
    }
    return back;
  }

  testing::ScratchFolder scratch_;
  // Has to stay below scratch_: members are initialised in the order of declaration, and this one
  // calls path() on the scratch folder.
  const std::filesystem::path folder_ = scratch_.path();
};

// The comparisons of values are exact on purpose. A writer that printed too few digits would
// change a value such as log2(0.1) on its way through the text, and a tolerance would hide that.
TEST_F(ImportRoundTrip, TablesComeBackFromTheReaderBitForBit) {
  // Two tables: a TSV with two courses split by a blank line and a CSV with its columns in
  // another order. "light" is an input column; gene values are linear and written as log2.
  const std::string first =
      "Time\tcbf1\tgal 4\tlight\n"
      "0\t0.1\t3\t0\n"
      "10\t0.333333333333333315\t1e-30\t1\n"
      "30\t7\t0.7\t1\n"
      "\n"
      "0\t2\t4\t1\n"
      "5\t0.5\t0.25\t0\n";
  const std::string second =
      "light,gal 4,TIME,cbf1\n"
      "2,1.1,0.5,6\n"
      "0.5,9,1.5,0.06\n";
  TimeCourseImportOptions options;
  options.inputColumns = {"light"};
  ImportedTimeCourses data;
  Status status = importTimeCourses(
      {tableFrom(first, "a.tsv"), tableFrom(second, "b.csv")}, options, data);
  ASSERT_TRUE(status.ok()) << status.message();
  ReadBack back = writeAndReadBack(data);

  // Two courses from a.tsv and one from b.csv; the seven experiments below are their 3 + 2 + 2
  // rows.
  EXPECT_EQ(back.readHeader.declaredDatasetCount, 3);
  EXPECT_EQ(back.readHeader.geneCount, 2);
  EXPECT_EQ(back.readHeader.inputCount, 1);  // no constant row: there is an input column
  EXPECT_EQ(back.readHeader.declaredExperimentCount, 7);
  // Names come back padded with blanks to nine characters, so the expected text must carry the
  // padding too.
  EXPECT_EQ(back.header.names[0], "cbf1     ");
  EXPECT_EQ(back.header.names[1], "gal 4    ");  // quoted in the file, blank kept
  // Fatal, because the loop below indexes the blocks by course.
  ASSERT_EQ(back.blocks.size(), 3u);

  // Expected rows per course: gene values as log2 of the table's text, the input as it stands.
  struct Course {
    std::vector<double> times;
    // Outer index is the variable, inner index the time point: the table turned on its side.
    std::vector<std::vector<double>> rows;  // cbf1, gal 4, light
  };
  // The third course comes from b.csv, whose columns are light, gal 4, TIME, cbf1. Its rows are
  // still expected in the order of the first table, and its time column is found despite the
  // capitals. In the second course, cbf1 levels 2 and 0.5 become 1 and -1, while light keeps its 1
  // and 0.
  const std::vector<Course> expected = {
      {{0, 10, 30},
       {{std::log2(0.1), std::log2(0.333333333333333315), std::log2(7.0)},
        {std::log2(3.0), std::log2(1e-30), std::log2(0.7)},
        {0, 1, 1}}},
      {{0, 5}, {{1, -1}, {2, -2}, {1, 0}}},
      {{0.5, 1.5}, {{std::log2(6.0), std::log2(0.06)}, {std::log2(1.1), std::log2(9.0)}, {2, 0.5}}},
  };
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const DatasetBlock& block = back.blocks[k];
    EXPECT_EQ(block.timePoints, expected[k].times) << "course " << k + 1;
    // Two gene rows and one input row. Matrices count from 1 and the expected vectors from 0,
    // hence the shifts by one below.
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= static_cast<int>(expected[k].times.size()); ++j) {
        EXPECT_EQ(block.rawRows(i, j), expected[k].rows[i - 1][j - 1])
            << "course " << k + 1 << ", row " << i << ", point " << j;
      }
    }
  }
}

// Six rows and three given times make two courses, without a blank line to separate them.
TEST_F(ImportRoundTrip, TimesFromAnOptionAndAConstantInputRowWithPriorLinks) {
  // A DREAM4-like table: no time column, two courses of three points one after the other.
  const std::string values =
      "G1\tG2\tG3\n"
      "1\t2\t4\n"
      "2\t4\t8\n"
      "4\t8\t16\n"
      "0.5\t0.25\t0.125\n"
      "1\t1\t1\n"
      "2\t2\t2\n";
  TimeCourseImportOptions options;
  std::vector<double> times;
  ASSERT_TRUE(parseTimeList("0:50:100", times).ok());
  options.times = times;
  ImportedTimeCourses data;
  Status status = importTimeCourses({tableFrom(values, "d.tsv")}, options, data);
  ASSERT_TRUE(status.ok()) << status.message();
  // Prior rows name their target; G3 -> G1 is fixed (1), G1 -> G2 is fixed (-1).
  const std::string priorText =
      "\tG2\tG1\tG3\n"
      "G1\t0\t0\t1\n"
      "G2\t0\t-1\t0\n"
      "G3\t0\t0\t0\n";
  // The columns are labelled G2, G1, G3 but the rows G1, G2, G3, so links have to be matched by
  // name. Matched by position, the -1 in row G2 would land on G2 -> G2 instead of G1 -> G2.
  LabelledMatrix prior;
  ASSERT_TRUE(readLabelledMatrix(tableFrom(priorText, "prior.tsv"), prior).ok());
  status = applyPriorLinks(prior, "prior.tsv", data);
  ASSERT_TRUE(status.ok()) << status.message();

  ReadBack back = writeAndReadBack(data);
  // No input column is named, so the default options add a constant row; it becomes variable 4,
  // after the three genes.
  EXPECT_EQ(back.readHeader.inputCount, 1);
  ASSERT_EQ(back.blocks.size(), 2u);
  EXPECT_EQ(back.blocks[1].timePoints, (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(back.blocks[1].rawRows(1, 1), -1.0);  // log2 0.5
  EXPECT_EQ(back.blocks[1].rawRows(3, 1), -3.0);  // log2 0.125
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(back.blocks[0].rawRows(4, j), 0.0);  // constant row
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      // G3 -> G1 is found at (1, 3) and G1 -> G2 at (2, 1). Row and column 4 belong to the
      // constant input, which the prior table does not mention, and stay 0.
      const double expectedLink = (i == 1 && j == 3) ? 1.0 : (i == 2 && j == 1) ? -1.0 : 0.0;
      EXPECT_EQ(back.priorLinks(i, j), expectedLink) << i << "," << j;
    }
  }
}

TEST(LinearFloor, RaisesZerosButNotNegativesAndCountsThem) {
  const DelimitedTable table = tableFrom("Time\tA\tB\n0\t0\t0.25\n1\t0.1\t0.0001\n", "f.tsv");
  TimeCourseImportOptions options;
  // A power of two, so that its log2 is exactly -3 and the comparisons below need no tolerance.
  options.linearFloor = 0.125;
  ImportedTimeCourses data;
  Status status = importTimeCourses({table}, options, data);
  ASSERT_TRUE(status.ok()) << status.message();
  const Matrix& values = data.courses[0].values;
  EXPECT_EQ(values(1, 1), -3.0);  // 0 raised to 1/8
  EXPECT_EQ(values(1, 2), -3.0);  // 0.1 raised to 1/8
  EXPECT_EQ(values(2, 1), -2.0);  // 0.25 kept
  EXPECT_EQ(values(2, 2), -3.0);  // 0.0001 raised
  // The three raised values share one warning that carries their count, not one warning per value.
  ASSERT_EQ(data.warnings.size(), 1u);
  EXPECT_NE(data.warnings[0].find(": 3 value(s) below the floor 0.125"), std::string::npos);

  const DelimitedTable negative = tableFrom("Time\tA\n0\t1\n1\t-0.5\n", "n.tsv");
  // The floor of 0.125 is still set in the options. A negative level is refused all the same,
  // though raising it would have been possible.
  status = importTimeCourses({negative}, options, data);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("n.tsv, line 3, column 2 (A): -0.5 is not positive"),
            std::string::npos);
}

TEST(PriorLinks, RefuseUnknownNamesAndLinksOfTheLastVariable) {
  ImportedTimeCourses data;
  TimeCourseImportOptions options;
  // Without a constant row, and with no input column named, b is the last variable; the first
  // refusal below depends on that.
  options.constantInput = ConstantInput::Never;
  DelimitedTable values;
  ASSERT_TRUE(parseDelimitedTable("t\ta\tb\n0\t1\t2\n1\t2\t3\n", "v.tsv", values).ok());
  options.timeColumn = "t";
  ASSERT_TRUE(importTimeCourses({values}, options, data).ok());
  LabelledMatrix prior;
  prior.names = {"a", "b"};
  prior.values = Matrix(2, 2);
  prior.values(1, 2) = 1.0;  // b -> a: b is the last variable without input rows
  Status status = applyPriorLinks(prior, "p.tsv", data);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("last variable (b)"), std::string::npos) << status.message();
  // A prior link beyond 1e6 in magnitude is refused before anything is fixed.
  prior.values(1, 2) = 0.0;
  // The link refused above is cleared first, so that this one is the only fault in the matrix.
  prior.values(1, 1) = -2e6;  // a -> a
  status = applyPriorLinks(prior, "p.tsv", data);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("p.tsv: the link from a to a is fixed at -2e+06, beyond"),
            std::string::npos)
      << status.message();
  // A refused prior must leave the imported data as it was.
  EXPECT_EQ(data.priorLinks(1, 1), 0.0);
  // The oversized a -> a link is still in the matrix, yet the message has to be about the unknown
  // name.
  prior.names = {"a", "z"};
  status = applyPriorLinks(prior, "p.tsv", data);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("z is neither a gene nor an input row"), std::string::npos);
}

struct ImportErrorCase {
  const char* name;
  std::vector<std::string> tables;  // a.tsv, b.tsv, ...
  const char* inputColumn;          // "" for none
  const char* times;                // "" for none
  ValueScale scale;
  const char* expected;             // part of the message
};

// gtest finds this by argument-dependent lookup and prints the case name instead of the bytes of
// the struct.
void PrintTo(const ImportErrorCase& c, std::ostream* out) { *out << c.name; }

class ImportErrors : public ::testing::TestWithParam<ImportErrorCase> {};

// The tables must parse without a failure, even those with short rows, extra cells or a repeated
// column name. Each fault is thus expected from importTimeCourses, where the message can name the
// place.
TEST_P(ImportErrors, NameTheTableRowAndColumn) {
  const ImportErrorCase& c = GetParam();
  std::vector<DelimitedTable> tables;
  for (std::size_t t = 0; t < c.tables.size(); ++t) {
    // Table 0 becomes a.tsv, table 1 b.tsv, matching the names in the expected messages.
    tables.push_back(tableFrom(c.tables[t], std::string(1, static_cast<char>('a' + t)) + ".tsv"));
  }
  TimeCourseImportOptions options;
  options.scale = c.scale;
  // An empty string leaves the option at its default, as does an empty time list below.
  if (*c.inputColumn) options.inputColumns = {c.inputColumn};
  if (*c.times) {
    std::vector<double> times;
    ASSERT_TRUE(parseTimeList(c.times, times).ok());
    options.times = times;
  }
  ImportedTimeCourses data;
  Status status = importTimeCourses(tables, options, data);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
}

constexpr ValueScale lin = ValueScale::Linear;
constexpr ValueScale log2s = ValueScale::Log2;
// A table without a fault, for cases where the fault lies in the second table or in the options.
const std::string good = "Time\tA\tB\n0\t1\t2\n1\t2\t3\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportErrors,
    ::testing::Values(
        ImportErrorCase{"MissingValue", {"Time\tA\tB\n0\t1\t\n1\t2\t3\n"}, "", "", lin,
                        "a.tsv, line 2, column 3 (B): missing value"},
        ImportErrorCase{"NaMarkIsMissing", {"Time\tA\tB\n0\t1\t2\n1\tNA\t3\n"}, "", "", lin,
                        "a.tsv, line 3, column 2 (A): missing value \"NA\""},
        ImportErrorCase{"ShortRow", {"Time\tA\tB\n0\t1\n1\t2\t3\n"}, "", "", lin,
                        "a.tsv, line 2, column 3 (B): missing value"},
        ImportErrorCase{"NotANumber", {"Time\tA\tB\n0\t1\t2\n1\t2,5\t3\n"}, "", "", lin,
                        "a.tsv, line 3, column 2 (A): \"2,5\" is not a number"},
        ImportErrorCase{"TooManyCells", {"Time\tA\tB\n0\t1\t2\t7\n1\t2\t3\n"}, "", "", lin,
                        "a.tsv, line 2: 4 cells, but the header names 3 columns"},
        ImportErrorCase{"GeneMissingFromSecondTable", {good, "Time\tA\n0\t1\n1\t2\n"}, "", "",
                        lin, "b.tsv, line 1: gene B of a.tsv has no column in this table"},
        ImportErrorCase{"ExtraGeneInSecondTable", {good, "Time\tB\tC\tA\n0\t1\t2\t3\n1\t1\t1\t1\n"},
                        "", "", lin, "b.tsv, line 1, column 3 (C): gene C is not a column of a.tsv"},
        ImportErrorCase{"TimesDoNotIncrease", {"Time\tA\tB\n0\t1\t2\n5\t2\t3\n5\t1\t1\n"}, "", "",
                        lin, "a.tsv, line 4, column 1 (Time): time 5 does not increase"},
        ImportErrorCase{"ZeroUnderLinearScale", {"Time\tA\tB\n0\t1\t2\n1\t0\t3\n"}, "", "", lin,
                        "a.tsv, line 3, column 2 (A): 0 is not positive"},
        ImportErrorCase{"NegativeUnderLinearScale", {"Time\tA\tB\n0\t1\t-2\n1\t1\t3\n"}, "", "",
                        lin, "a.tsv, line 2, column 3 (B): -2 is not positive"},
        ImportErrorCase{"Log2ValueTooLarge", {"Time\tA\tB\n0\t1\t2\n1\t1\t2000\n"}, "", "", log2s,
                        "a.tsv, line 3, column 3 (B): 2000 is above 30"},
        // log2(2^30 + 2^7) is above 30: a linear value beyond any microarray's range.
        ImportErrorCase{"LinearValueAbove2To30", {"Time\tA\tB\n0\t1\t2\n1\t1073741952\t2\n"}, "", "",
                        lin, "a.tsv, line 3, column 2 (A): 1073741952 is above 2^30"},
        // Below the smallest normal double: given as log2, or as a linear (subnormal) level.
        ImportErrorCase{"Log2ValueTooSmall", {"Time\tA\tB\n0\t1\t2\n1\t-1e69\t2\n"}, "", "",
                        log2s, "a.tsv, line 3, column 2 (A): -1e69 is below -1022"},
        ImportErrorCase{"LinearValueBelow2ToMinus1022", {"Time\tA\tB\n0\t1\t2\n1\t1e-310\t2\n"},
                        "", "", lin, "a.tsv, line 3, column 2 (A): 1e-310 is below 2^-1022"},
        ImportErrorCase{"InputAboveTheLog2Range", {"Time\tA\tIn\n0\t1\t0\n1\t1\t31\n"}, "In", "",
                        lin, "a.tsv, line 3, column 3 (In): 31 is above 30"},
        ImportErrorCase{"CourseOfOneRow", {"Time\tA\tB\n0\t1\t2\n\n0\t1\t1\n1\t2\t2\n"}, "", "",
                        lin, "a.tsv, lines 2-2: a time course of 1 row"},
        ImportErrorCase{"NoTimeColumnNorTimes", {"A\tB\n1\t2\n2\t3\n"}, "", "", lin,
                        "a.tsv, line 1: no column named \"Time\""},
        ImportErrorCase{"TimeColumnAndTimesBoth", {good}, "", "0,1", lin,
                        "a.tsv, line 1, column 1: the table has a time column"},
        ImportErrorCase{"RowsNotAWholeNumberOfCourses", {"A\tB\n1\t2\n2\t3\n3\t4\n"}, "", "0,1",
                        lin, "a.tsv, lines 2-4: 3 rows, not a whole number of time courses of 2"},
        ImportErrorCase{"UnknownInputColumn", {good}, "light", "", lin,
                        "a.tsv, line 1: no column named \"light\""},
        ImportErrorCase{"DuplicateColumn", {"Time\tA\tA\n0\t1\t2\n1\t2\t3\n"}, "", "", lin,
                        "a.tsv, line 1, column 3: the column name A appears twice"},
        ImportErrorCase{"GeneNamedLikeTheConstantInput",
                        {"Time\tconstant\tB\n0\t1\t2\n1\t2\t3\n"}, "", "", lin,
                        "a gene is named \"constant\", the name of the constant input row"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TimeList, RangesAndLists) {
  std::vector<double> times;
  ASSERT_TRUE(parseTimeList("0:50:1000", times).ok());
  // Start, step, end, with both ends included: 1000 / 50 + 1 = 21 points.
  ASSERT_EQ(times.size(), 21u);
  EXPECT_EQ(times[20], 1000.0);
  // Rounding of (1 - 0) / 0.1 must not lose the last point.
  ASSERT_TRUE(parseTimeList("0:0.1:1", times).ok());
  ASSERT_EQ(times.size(), 11u);
  EXPECT_DOUBLE_EQ(times[10], 1.0);
  // Commas and blanks both separate, and a comma followed by a blank counts as one separator.
  ASSERT_TRUE(parseTimeList("0, 10 30,60", times).ok());
  EXPECT_EQ(times, (std::vector<double>{0, 10, 30, 60}));
  // An empty item between commas (or at either end) is a slip, not a separator.
  for (const char* bad : {"0:0:10", "10:1:0", "0:5", "0,5,5", "0,x", "", "0,,1,2", ",0,1", "0,1,",
                          "0, ,1"}) {
    // Ranges first: a zero step, an end before the start, a missing third part. Then lists: a
    // repeated time, a word, an empty text and the empty items.
    EXPECT_FALSE(parseTimeList(bad, times).ok()) << bad;
  }
  // Ranges whose number of points is checked before it becomes an integer: a huge or infinite
  // count is refused, and so is one just past the limit; the limit itself is accepted.
  for (const char* tooMany : {"0:1e-300:1", "-1e308:1e-308:1e308", "0:1:1000000"}) {
    // The first range asks for about 1e300 points. In the second, end minus start overflows a
    // double to infinity. The third has 1000001 points, since both ends count.
    const Status status = parseTimeList(tooMany, times);
    EXPECT_FALSE(status.ok()) << tooMany;
    EXPECT_NE(status.message().find("more than 1000000 time points"), std::string::npos)
        << status.message();
  }
  ASSERT_TRUE(parseTimeList("0:1:999999", times).ok());
  EXPECT_EQ(times.size(), 1000000u);
}

}  // namespace
}  // namespace kintrace::interchange
