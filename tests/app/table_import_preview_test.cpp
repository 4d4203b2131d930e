/*
 * Checks the text side of importing time course tables: telling a table from other files by its
 * path, splitting a typed list of columns, and summing up imported data in lines for display. All
 * inputs are built in memory, so the paths need not exist.
 */
#include "app/table_import_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kintrace {
namespace {

// Only the last extension of the file name decides, whatever its case.
TEST(IsTimeCourseTable, KnowsTablesByTheirExtension) {
  const std::pair<const char*, bool> cases[] = {
      {"/data/a.tsv", true},      {"/data/a.CSV", true},   {"b.Tsv", true},
      {"/data/a.dat", false},     {"/data/a", false},      {"/data.tsv/a", false},
      {"/data/a.tsv.dat", false}, {"/data/a.csvx", false}, {"", false},
  };
  for (const auto& [path, table] : cases) EXPECT_EQ(isTimeCourseTable(path), table) << path;
}

// Tabs are trimmed like spaces, but a blank inside a name stays, as in "light on".
TEST(SplitColumnList, TrimsNamesAndDropsEmptyOnes) {
  EXPECT_EQ(splitColumnList(""), std::vector<std::string>{});
  EXPECT_EQ(splitColumnList(" , ,"), std::vector<std::string>{});
  EXPECT_EQ(splitColumnList("dose"), std::vector<std::string>{"dose"});
  EXPECT_EQ(splitColumnList(" G1 ,G2,,\tlight on "),
            (std::vector<std::string>{"G1", "G2", "light on"}));
}

// The 5 time points are 3 + 2 over both courses. Each origin loses its folder but keeps its line
// range; the second folder contains a comma, so cutting at the first comma would garble the name.
TEST(ImportPreviewLines, CountTheDataAndListEveryCourseAndWarning) {
  interchange::ImportedTimeCourses data;
  data.geneNames = {"a", "b"};
  data.inputNames = {"constant"};
  data.courses.resize(2);
  data.courses[0].origin = "t.tsv, lines 2-4";
  data.courses[0].times = {0, 10, 30};
  data.courses[1].origin = "/data/x, y/t.tsv, lines 6-7";
  data.courses[1].times = {0, 2.5};
  data.warnings = {"t.tsv: 1 value raised"};
  EXPECT_EQ(importPreviewLines(data),
            (std::vector<std::string>{"2 genes, 1 input row, 2 time courses, 5 time points",
                                      "Time course 1: t.tsv, lines 2-4, 3 points, times 0 to 30",
                                      "Time course 2: t.tsv, lines 6-7, 2 points, times 0 to 2.5",
                                      "Warning: t.tsv: 1 value raised"}));
}

}  // namespace
}  // namespace kintrace
