#pragma once

#include <string>
#include <vector>

#include "interchange/time_course_import.h"
#include "output/status.h"

namespace kintrace::interchange {

// The settings of an import as a user gives them, in text: the same choices for the command
// line's import and the window's import dialog, so that both make the same data file.
struct TableImportRequest {
  std::vector<std::string> tables;         // paths of the tables, in order
  std::string timeColumn = "Time";
  std::string times;                       // "" : each table's time column
  std::vector<std::string> inputColumns;
  ValueScale scale = ValueScale::Linear;
  double floor = 0.0;                      // 0: no floor
  ConstantInput constantInput = ConstantInput::WhenNoInputColumns;
  int rowsPerCourse = 0;                   // 0: not cut
  std::string prior;                       // table of prior links; "" : none fixed
};

// Reads every table of `request` and imports their time courses into `data` by
// importTimeCourses, then applies the prior-link table when one is named (applyPriorLinks). Fails with a message naming what is wrong: "--times: ..." style messages
// start with `timesLabel` (the option or field the times came from); a table that cannot be read
// or does not import names the table, line and column. `data` is only meaningful on success.
[[nodiscard]] Status importTableFiles(const TableImportRequest& request,
                                      const std::string& timesLabel, ImportedTimeCourses& data);

}  // namespace kintrace::interchange
