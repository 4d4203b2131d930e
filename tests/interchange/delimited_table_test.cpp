/*
 * Checks how delimited text becomes a header and groups of rows, with the delimiter detected from
 * the text. Line numbers count lines of the input, skipped ones included, so that messages point
 * at the right place.
 */
#include "interchange/delimited_table.h"

#include <gtest/gtest.h>

namespace kintrace::interchange {
namespace {

using Cells = std::vector<std::string>;

TEST(DelimitedTable, DetectsTabsAndSplitsGroupsAtBlankLines) {
  // The original DREAM4 layout: quoted header, blank lines between time courses, CR LF ends.
  const char* text =
      "\"Time\"\t\"G1\"\t\"G2\"\r\n"
      "0\t0.5\t0.25\r\n"
      "50\t0.4\t0.3\r\n"
      "\r\n"
      "\r\n"
      "0\t0.6\t0.2\r\n"
      "50\t0.7\t0.1\r\n"
      "\r\n";
  DelimitedTable table;
  ASSERT_TRUE(parseDelimitedTable(text, "dream.tsv", table).ok());
  EXPECT_EQ(table.delimiter, '\t');
  EXPECT_EQ(table.header, (Cells{"Time", "G1", "G2"}));
  // Two blank lines in a row and one at the end add no empty groups.
  ASSERT_EQ(table.groups.size(), 2u);
  ASSERT_EQ(table.groups[1].size(), 2u);
  EXPECT_EQ(table.groups[1][0].lineNumber, 6);
  EXPECT_EQ(table.groups[1][0].cells, (Cells{"0", "0.6", "0.2"}));
}

TEST(DelimitedTable, ReadsCommaSeparatedQuotedCellsCommentsAndByteOrderMark) {
  const char* text =
      "\xEF\xBB\xBF# exported from a spreadsheet\n"
      "time, \"gene, one\" ,\"say \"\"hi\"\"\",,\n"
      "# a comment between rows does not split a course\n"
      "0, 1.5 ,2\n"
      "1,3,4";
  DelimitedTable table;
  ASSERT_TRUE(parseDelimitedTable(text, "t.csv", table).ok());
  EXPECT_EQ(table.delimiter, ',');
  EXPECT_EQ(table.headerLineNumber, 2);
  // The two empty cells that end the header line are dropped, and blanks around a quoted cell are
  // not part of it.
  EXPECT_EQ(table.header, (Cells{"time", "gene, one", "say \"hi\""}));
  ASSERT_EQ(table.groups.size(), 1u);
  ASSERT_EQ(table.groups[0].size(), 2u);
  EXPECT_EQ(table.groups[0][0].cells, (Cells{"0", "1.5", "2"}));
  EXPECT_EQ(table.groups[0][1].lineNumber, 5);
  // The column argument counts from 0, the message from 1.
  EXPECT_EQ(cellLocation(table, 5, 1), "t.csv, line 5, column 2 (gene, one)");
}

TEST(DelimitedTable, RefusesAnEmptyTableAndAnUnclosedQuote) {
  DelimitedTable table;
  Status empty = parseDelimitedTable("\n# only a comment\n\n", "e.tsv", table);
  EXPECT_FALSE(empty.ok());
  EXPECT_NE(empty.message().find("e.tsv"), std::string::npos);
  Status unclosed = parseDelimitedTable("a\tb\n1\t\"2\n", "q.tsv", table);
  EXPECT_FALSE(unclosed.ok());
  EXPECT_NE(unclosed.message().find("q.tsv, line 2"), std::string::npos) << unclosed.message();
}

}  // namespace
}  // namespace kintrace::interchange
