// Turning tables of time courses into the contents of a multiple-dataset data file.
#include "interchange/time_course_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "engine/data_file_reader.h"
#include "interchange/number_cells.h"
#include "engine/text_input.h"
#include "output/number_text.h"

namespace kintrace::interchange {

namespace {

// Most sampling times a --times range may make: far more than any time course has, and few
// enough that the list stays small in memory.
constexpr double maxTimePoints = 1000000.0;

// Used for the time column alone; gene and input names are compared exactly.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char can hold for bytes
           // outside ASCII, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// `rows` must not be empty. splitIntoCourses keeps to this, as it makes no course from an empty
// group.
std::string lineRange(const DelimitedTable& table, const std::vector<const TableRow*>& rows) {
  return table.sourceName + ", lines " + std::to_string(rows.front()->lineNumber) + "-" +
         std::to_string(rows.back()->lineNumber);
}

// The roles of one table's columns.
struct ColumnRoles {
  int timeColumn = -1;                    // -1: none
  std::map<std::string, int> geneColumn;  // gene name -> column index
  // The first table's order becomes the row order of the genes for the whole import. Later tables
  // are read through geneColumn, so their columns may stand in another order.
  std::vector<std::string> geneOrder;     // gene names in column order
  std::vector<int> inputColumn;           // column of each input name, in option order
};

// Gives out the roles in turn: the time column, then the input columns, and what remains is a
// gene. Either the table has a time column or the options hold the sampling times; both together
// or neither is refused. Columns are counted from 0 here and from 1 in the messages.
Status assignColumns(const DelimitedTable& table, const TimeCourseImportOptions& options,
                                ColumnRoles& roles) {
  const std::string headerLine =
      table.sourceName + ", line " + std::to_string(table.headerLineNumber);
  std::set<std::string> seen;
  // Names must be distinct before roles are given out, because geneColumn keeps one column per
  // name and a repeat would hide the other. The comparison is exact, so "a1" and "A1" are two
  // names.
  for (int c = 0; c < static_cast<int>(table.header.size()); ++c) {
    const std::string& name = table.header[c];
    if (name.empty()) {
      return Status::badDataFile(headerLine + ", column " + std::to_string(c + 1) +
                                        ": empty column name in the header");
    }
    if (!seen.insert(name).second) {
      return Status::badDataFile(headerLine + ", column " + std::to_string(c + 1) +
                                        ": the column name " + shownForMessage(name) +
                                        " appears twice");
    }
  }
  for (int c = 0; c < static_cast<int>(table.header.size()); ++c) {
    if (sameNameIgnoringCase(table.header[c], options.timeColumn)) {
      roles.timeColumn = c;
      // The first match from the left is taken as the time column.
      break;
    }
  }
  if (roles.timeColumn >= 0 && options.times) {
    return Status::badDataFile(headerLine + ", column " +
                                      std::to_string(roles.timeColumn + 1) +
                                      ": the table has a time "
                                      "column \"" +
                                      shownForMessage(table.header[roles.timeColumn]) +
                                      "\" and sampling times were given as well; "
                                      "use one or the other");
  }
  if (roles.timeColumn < 0 && !options.times) {
    return Status::badDataFile(headerLine + ": no column named \"" + options.timeColumn +
                                      "\" holds the sampling times, and no sampling times were "
                                      "given for a table without one");
  }
  for (const std::string& input : options.inputColumns) {
    auto found = std::find(table.header.begin(), table.header.end(), input);
    if (found == table.header.end()) {
      return Status::badDataFile(headerLine + ": no column named \"" + input +
                                        "\" (given as an input column)");
    }
    // Kept in the order of the options and not of the table, so that entry p belongs to
    // options.inputColumns[p] in each table, wherever the column stands.
    roles.inputColumn.push_back(static_cast<int>(found - table.header.begin()));
  }
  for (int c = 0; c < static_cast<int>(table.header.size()); ++c) {
    // The search runs on column indices, which is why both other roles have to be settled before
    // this loop.
    bool isInput = std::find(roles.inputColumn.begin(), roles.inputColumn.end(), c) !=
                   roles.inputColumn.end();
    if (c == roles.timeColumn || isInput) continue;
    roles.geneColumn[table.header[c]] = c;
    roles.geneOrder.push_back(table.header[c]);
  }
  if (roles.geneOrder.empty()) {
    return Status::badDataFile(headerLine + ": no gene column (every column is the time "
                                      "column or an input column)");
  }
  return Status::success();
}

// Reads one numeric cell; `what` says what the cell holds, for the message.
Status readCell(const DelimitedTable& table, const TableRow& row, int column,
                           double& value) {
  // A row may have fewer cells than the header, so the index is checked before the cell is
  // touched.
  if (column >= static_cast<int>(row.cells.size())) {
    return Status::badDataFile(cellLocation(table, row.lineNumber, column) +
                                      ": missing value (the row has only " +
                                      std::to_string(row.cells.size()) + " cells)");
  }
  const std::string& cell = row.cells[column];
  // `value` is written only for a number. Missing marks such as an empty cell or "NA" are refused
  // and not read as zero, since a made-up measurement would pass for a real one.
  switch (classifyNumberCell(cell, value)) {
    case CellKind::Number:
      return Status::success();
    case CellKind::Missing:
      return Status::badDataFile(
          cellLocation(table, row.lineNumber, column) + ": missing value" +
          (cell.empty() ? std::string() : " " + quotedForMessage(cell)));
    case CellKind::NotANumber:
      break;
  }
  return Status::badDataFile(cellLocation(table, row.lineNumber, column) + ": " +
                                    quotedForMessage(cell) + " is not a number");
}

// Converts a read value to the data file's log2 scale (for genes under a linear scale, after
// raising values in [0, floor) to `floor`) and checks that the program can raise 2 to it.
// `raised` counts the values raised to the floor.
Status toFileValue(const DelimitedTable& table, const TableRow& row, int column,
                              bool takeLog2, double floor, int& raised, double& value) {
  // On a linear scale with a floor of 1, a value of 0.25 is raised to 1, counted, and stored as
  // log2(1) = 0, while 8 is stored as 3. Without takeLog2 the value stays as it is and just the
  // limits are checked.
  if (takeLog2) {
    // Negative values are not raised: they fall through to the error below, as a floor is meant
    // for zeros and small readings. With a floor of 0 the condition cannot hold, so a zero is
    // refused as well.
    if (value >= 0.0 && value < floor) {
      value = floor;
      ++raised;
    }
    if (!(value > 0.0)) {
      return Status::badDataFile(
          cellLocation(table, row.lineNumber, column) + ": " + row.cells[column] +
          " is not positive, so it has no base-2 logarithm (give a floor for zeros, or, if the "
          "table already holds log2 values, say so)");
    }
    // The limits are levels on the log2 scale, so they are compared after this step. The messages
    // show the cell's own text, because `value` no longer holds what the user wrote.
    value = std::log2(value);
    if (value > maxLog2Level) {
      return Status::badDataFile(
          cellLocation(table, row.lineNumber, column) + ": " + shownForMessage(row.cells[column]) +
          " is above 2^" + std::to_string(static_cast<int>(maxLog2Level)) +
          ", beyond the range of any microarray; the data file holds log2 levels of at most " +
          std::to_string(static_cast<int>(maxLog2Level)));
    }
  } else if (value > maxLog2Level) {
    return Status::badDataFile(
        cellLocation(table, row.lineNumber, column) + ": " + shownForMessage(row.cells[column]) +
        " is above " + std::to_string(static_cast<int>(maxLog2Level)) +
        ", the largest log2 level the data file holds (2 raised to it is beyond any microarray's "
        "range); if the table holds linear values, leave out --scale log2");
  }
  // Below 2^-1022 the run's numbers lose their digits (the reader refuses such levels too).
  if (value < minLog2Level) {
    return Status::badDataFile(
        cellLocation(table, row.lineNumber, column) + ": " + shownForMessage(row.cells[column]) +
        (takeLog2 ? " is below 2^" : " is below ") +
        std::to_string(static_cast<int>(minLog2Level)) +
        ", the smallest level the data file holds (2^-1022 is the smallest normal double)");
  }
  return Status::success();
}

// Cuts the data rows of a table into time courses.
Status splitIntoCourses(const DelimitedTable& table, int rowsPerCourse,
                                   std::vector<std::vector<const TableRow*>>& courses) {
  // Groups are cut one by one, so a course does not run from one group into the next. With 4 rows
  // per course a group of 12 rows gives 3 courses and one of 10 rows is refused; with 0 the whole
  // group is one course.
  for (const auto& group : table.groups) {
    const int count = static_cast<int>(group.size());
    if (rowsPerCourse > 0 && count % rowsPerCourse != 0) {
      return Status::badDataFile(
          table.sourceName + ", lines " + std::to_string(group.front().lineNumber) + "-" +
          std::to_string(group.back().lineNumber) + ": " + std::to_string(count) +
          " rows, not a whole number of time courses of " + std::to_string(rowsPerCourse) +
          " rows");
    }
    const int size = rowsPerCourse > 0 ? rowsPerCourse : count;
    // Each pass takes the next `size` rows of the group as one course.
    for (int first = 0; first < count; first += size) {
      std::vector<const TableRow*> course;
      // The course holds pointers into the table's groups, so the table must outlive it and keep
      // its rows unchanged. The divisibility check above keeps first + size within the group.
      for (int r = first; r < first + size; ++r) course.push_back(&group[r]);
      courses.push_back(std::move(course));
    }
  }
  if (courses.empty()) {
    return Status::badDataFile(table.sourceName + ": no data rows below the header");
  }
  return Status::success();
}

// Every variable needs a name of its own: the names table and every table output tell them apart
// by name. Columns are distinct already; what is left is the constant input row the import adds.
Status checkVariableNames(const ImportedTimeCourses& data, bool constantAdded) {
  // Without the added row the names come straight from the columns of a table, which assignColumns
  // has found distinct.
  if (!constantAdded) return Status::success();
  const auto clash = [](const std::string& name) { return name == constantInputName; };
  const bool gene = std::any_of(data.geneNames.begin(), data.geneNames.end(), clash);
  // The last input name is the constant row itself, so it is left out of the search. Subtracting 1
  // needs a list that is not empty, which holds because the constant's name has been added by now.
  const bool input = std::any_of(data.inputNames.begin(), data.inputNames.end() - 1, clash);
  if (!gene && !input) return Status::success();
  return Status::badDataFile(std::string(gene ? "a gene" : "an input column") + " is named \"" +
                             std::string(constantInputName) +
                             "\", the name of the constant input row the import adds; rename "
                             "the column, or leave the constant row out (--no-constant-input)");
}

}  // namespace

// Returns an empty text for a usable floor and the complaint otherwise. The bounds are the powers
// of 2 of the lowest and highest level, so a value raised to the floor still has a logarithm that
// toFileValue accepts.
std::string linearFloorProblem(double floor) {
  const double least = std::ldexp(1.0, static_cast<int>(minLog2Level));
  const double most = std::ldexp(1.0, static_cast<int>(maxLog2Level));
  // NaN fails both comparisons and so gets the message.
  if (floor >= least && floor <= most) return {};
  return "expected a number from 2^" + shortestNumberText(minLog2Level) + " (2.2e-308) to 2^" +
         shortestNumberText(maxLog2Level) + " (" + shortestNumberText(most) + "), found " +
         shortestNumberText(floor);
}

// Takes either a range, start:step:stop, or a list. "0:0.5:2" gives 0, 0.5, 1, 1.5 and 2, the same
// as "0,0.5,1,1.5,2". After a failure in a list `times` may hold the items before the bad one, so
// the status has to be checked first.
Status parseTimeList(std::string_view text, std::vector<double>& times) {
  times.clear();
  const std::string quoted = "sampling times " + quotedForMessage(text);
  // A single colon anywhere selects the range form, so a colon within a list is reported as a
  // faulty range.
  if (text.find(':') != std::string_view::npos) {
    std::vector<double> parts;
    std::size_t start = 0;
    while (true) {
      std::size_t end = text.find(':', start);
      // The last piece runs to the end of the text. After a trailing colon it is empty, which is
      // refused as not a number.
      std::string piece(text.substr(start, end == text.npos ? text.npos : end - start));
      piece.erase(0, piece.find_first_not_of(' '));
      // For a piece without characters other than blanks, find_last_not_of gives npos; adding 1
      // wraps it to 0, and the erase leaves an empty text.
      piece.erase(piece.find_last_not_of(' ') + 1);
      double value = 0.0;
      if (classifyNumberCell(piece, value) != CellKind::Number) {
        return Status::badDataFile(quoted + ": " + quotedForMessage(piece) +
                                          " is not a number; expected start:step:stop");
      }
      parts.push_back(value);
      if (end == text.npos) break;
      start = end + 1;
    }
    if (parts.size() != 3) {
      return Status::badDataFile(quoted + ": expected start:step:stop");
    }
    const double first = parts[0], step = parts[1], last = parts[2];
    // Equal start and stop are allowed and give one time. importTimeCourses later asks for at
    // least two.
    if (!(step > 0.0) || last < first) {
      return Status::badDataFile(quoted + ": the step must be positive and stop not below "
                                        "start");
    }
    // The count allows for the rounding of (last - first) / step, so that 0:0.1:1 ends at 1. It
    // is checked as a double, before it becomes an integer (a tiny step makes it huge or infinite).
    const double spanInSteps = std::floor((last - first) / step + 1e-9);
    // Negated so that an infinite quotient is refused too, ahead of the conversion to long, which
    // would be undefined for it.
    if (!(spanInSteps + 1.0 <= maxTimePoints)) {
      return Status::badDataFile(quoted + ": more than " +
                                        std::to_string(static_cast<long>(maxTimePoints)) +
                                        " time points");
    }
    // For 0:0.1:0.3 the division gives slightly less than 3; the allowance lifts it past 3, floor
    // gives 3, and the count is 4 with the start included.
    const long count = static_cast<long>(spanInSteps) + 1;
    // Each time is worked out from the start and not from the one before it, so rounding errors do
    // not add up along the range.
    for (long i = 0; i < count; ++i) times.push_back(first + static_cast<double>(i) * step);
    return Status::success();
  }
  // Times are separated by commas, blanks or tabs; a comma with no time since the one before it
  // (or since the start, or before the end) is a slip: "0,,1" is not "0,1".
  const auto emptyItem = [&](int item) {
    return Status::badDataFile(quoted + ": item " + std::to_string(item) +
                               " is empty; expected a time between each two commas");
  };
  std::size_t start = 0;
  int item = 1;                // the comma-separated item being read
  bool itemHasTime = false;
  // Each pass takes the text up to the next separator. In "0 , 1" the blank ends the time 0, and
  // the comma then closes an item that has its time. In "0,,1" the second comma finds item 2
  // without one and is refused.
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(", \t", start);
    std::string piece(text.substr(start, end == text.npos ? text.npos : end - start));
    // Moved past the separator before the piece is looked at, so that the `continue` for an empty
    // piece also makes progress.
    start = end == text.npos ? text.size() : end + 1;
    const bool comma = end != text.npos && text[end] == ',';
    if (piece.empty()) {
      if (comma) {
        if (!itemHasTime) return emptyItem(item);
        ++item;
        itemHasTime = false;
      }
      // An empty piece without a comma comes from repeated blanks or tabs and means nothing.
      continue;
    }
    double value = 0.0;
    if (classifyNumberCell(piece, value) != CellKind::Number) {
      return Status::badDataFile(quoted + ": " + quotedForMessage(piece) +
                                        " is not a number");
    }
    // Strictly increasing: a repeated time is refused as well. The range form needs no such check
    // on its input, because its step is positive.
    if (!times.empty() && !(value > times.back())) {
      return Status::badDataFile(quoted + ": " + quotedForMessage(piece) +
                                        " does not increase on the time before it");
    }
    times.push_back(value);
    itemHasTime = true;
    // A comma straight after the time closes the item. After a blank or tab the item stays open,
    // so "0 1,2" has two times in item 1 and is accepted.
    if (comma) {
      ++item;
      itemHasTime = false;
    }
  }
  // Catches a comma at the end: "0,1," leaves item 3 open without a time. A text of nothing but
  // blanks stays at item 1 and gets the next message instead.
  if (item > 1 && !itemHasTime) return emptyItem(item);
  if (times.empty()) return Status::badDataFile(quoted + ": no time given");
  return Status::success();
}

namespace {

// A later table must name exactly the genes of the first (in any order).
Status checkSameGenes(const DelimitedTable& first, const DelimitedTable& table,
                      ColumnRoles& roles, const std::vector<std::string>& geneNames) {
  // Two passes are needed: this one finds genes the later table lacks, the next one finds genes it
  // has in addition. A comparison of the counts would not tell the user which name is wrong.
  for (const std::string& gene : geneNames) {
    if (!roles.geneColumn.count(gene)) {
      return Status::badDataFile(table.sourceName + ", line " +
                                 std::to_string(table.headerLineNumber) + ": gene " +
                                 shownForMessage(gene) + " of " + first.sourceName +
                                 " has no column in this table");
    }
  }
  for (const std::string& gene : roles.geneOrder) {
    if (std::find(geneNames.begin(), geneNames.end(), gene) == geneNames.end()) {
      return Status::badDataFile(cellLocation(table, table.headerLineNumber,
                                              roles.geneColumn[gene]) +
                                 ": gene " + shownForMessage(gene) + " is not a column of " +
                                 first.sourceName);
    }
  }
  return Status::success();
}

// Refuses a row with non-empty cells beyond the header's columns.
Status checkRowWidth(const DelimitedTable& table, const TableRow& row) {
  // Rows that are too short pass here; readCell reports them when a needed cell is missing. Empty
  // cells past the header are accepted, as trailing separators produce them.
  if (row.cells.size() <= table.header.size()) return Status::success();
  const bool onlyEmptyExtra =
      std::all_of(row.cells.begin() + static_cast<long>(table.header.size()), row.cells.end(),
                  [](const std::string& cell) { return cell.empty(); });
  if (onlyEmptyExtra) return Status::success();
  return Status::badDataFile(table.sourceName + ", line " + std::to_string(row.lineNumber) +
                             ": " + std::to_string(row.cells.size()) +
                             " cells, but the header names " +
                             std::to_string(table.header.size()) + " columns");
}

// Reads time point j + 1 of `course` from `row`: its time (which must exceed the one before) and
// the values of the genes, then of the input columns, into column j + 1 of course.values. Counts
// linear values raised to the floor in `raisedToFloor`.
Status readCoursePoint(const DelimitedTable& table, const TableRow& row, int j,
                       const ColumnRoles& roles, const TimeCourseImportOptions& options,
                       const std::vector<std::string>& geneNames, int& raisedToFloor,
                       ImportedTimeCourse& course) {
  if (auto status = checkRowWidth(table, row); !status.ok()) return status;
  double time = 0.0;
  if (roles.timeColumn >= 0) {
    if (auto status = readCell(table, row, roles.timeColumn, time); !status.ok()) return status;
  } else {
    // assignColumns has made sure that the times are there when the table has no time column, and
    // readCourse that there is one for each row, so the index j is in range.
    time = (*options.times)[static_cast<std::size_t>(j)];
  }
  // The first point has no time before it, and `times` is still empty then, so j > 0 must be
  // tested first. Each course starts afresh and may begin at the same time as the last.
  if (j > 0 && !(time > course.times.back())) {
    std::string where = roles.timeColumn >= 0
                            ? cellLocation(table, row.lineNumber, roles.timeColumn)
                            : table.sourceName + ", line " + std::to_string(row.lineNumber);
    return Status::badDataFile(where + ": time " + shortestNumberText(time) +
                               " does not increase on the time of the row before (" +
                               shortestNumberText(course.times.back()) + ")");
  }
  course.times.push_back(time);
  const int geneCount = static_cast<int>(geneNames.size());
  for (int g = 0; g < geneCount; ++g) {
    // Looked up by name, so that gene g goes into row g + 1 even where a later table orders its
    // columns differently.
    const int column = roles.geneColumn.at(geneNames[static_cast<std::size_t>(g)]);
    double value = 0.0;
    if (auto status = readCell(table, row, column, value); !status.ok()) return status;
    if (auto status = toFileValue(table, row, column, options.scale == ValueScale::Linear,
                                  options.linearFloor, raisedToFloor, value);
        !status.ok()) {
      return status;
    }
    course.values(g + 1, j + 1) = value;
  }
  for (int p = 0; p < static_cast<int>(roles.inputColumn.size()); ++p) {
    const int column = roles.inputColumn[static_cast<std::size_t>(p)];
    double value = 0.0;
    if (auto status = readCell(table, row, column, value); !status.ok()) return status;
    int ignored = 0;
    // Input values are stored as they are given, without a logarithm or floor, even when the genes
    // are on a linear scale: an input of 8 stays 8 while a gene value of 8 becomes 3. The limits
    // of the data file still apply, and the count is discarded because nothing can be raised.
    if (auto status = toFileValue(table, row, column, false, 0.0, ignored, value); !status.ok()) {
      return status;
    }
    // Input rows follow the genes. With 50 genes and 2 input columns they are rows 51 and 52, and
    // an added constant row is row 53.
    course.values(geneCount + p + 1, j + 1) = value;
  }
  // A constant input row stays at 0.0, as allocated.
  return Status::success();
}

// Reads the time course of `rows` of `table` into `course` (variableCount rows of values).
Status readCourse(const DelimitedTable& table, const std::vector<const TableRow*>& rows,
                  const ColumnRoles& roles, const TimeCourseImportOptions& options,
                  const std::vector<std::string>& geneNames, int variableCount,
                  int& raisedToFloor, ImportedTimeCourse& course) {
  const int pointCount = static_cast<int>(rows.size());
  course.origin = lineRange(table, rows);
  if (pointCount < 2) {
    return Status::badDataFile(course.origin + ": a time course of " +
                               std::to_string(pointCount) +
                               " row; at least 2 time points are needed");
  }
  // The two can differ when the number of rows per course was set separately from the times.
  // readCoursePoint indexes the times by row, so the lengths must agree before it runs.
  if (options.times && static_cast<int>(options.times->size()) != pointCount) {
    return Status::badDataFile(course.origin + ": a time course of " +
                               std::to_string(pointCount) + " rows, but " +
                               std::to_string(options.times->size()) +
                               " sampling times were given");
  }
  // Allocated at full size before the rows are read, because readCoursePoint writes single cells
  // and leaves the constant row alone.
  course.values = Matrix(variableCount, pointCount);
  // Each pass reads one row, time point j + 1 of the course; the times read so far increase.
  for (int j = 0; j < pointCount; ++j) {
    if (auto status = readCoursePoint(table, *rows[static_cast<std::size_t>(j)], j, roles, options,
                                      geneNames, raisedToFloor, course);
        !status.ok()) {
      return status;
    }
  }
  return Status::success();
}

// The checks on the whole import once every table is read, and the empty prior links.
Status finishImport(ImportedTimeCourses& data, bool constantAdded) {
  // Just a warning, as the data can still be used. The hard limit on the number of blocks was
  // applied while the tables were read.
  if (static_cast<int>(data.courses.size()) > maxTimeCourses) {
    data.warnings.push_back(std::to_string(data.courses.size()) +
                            " time courses: Kintrace reads them all, but the data file layout "
                            "is meant for at most " + std::to_string(maxTimeCourses) +
                            ", and other programs reading it may stop there");
  }
  if (data.variableCount() > maxVariables) {
    return Status::badDataFile(std::to_string(data.variableCount()) +
                               " genes and input rows, the data file holds at most " +
                               std::to_string(maxVariables));
  }
  if (auto status = checkVariableNames(data, constantAdded); !status.ok()) return status;
  // Has a row and a column for each variable, so it can be sized only now that the names are
  // final. applyPriorLinks fills it in when there is a prior.
  data.priorLinks = Matrix(data.variableCount(), data.variableCount());
  return Status::success();
}

}  // namespace

Status importTimeCourses(const std::vector<DelimitedTable>& tables,
                         const TimeCourseImportOptions& options, ImportedTimeCourses& data) {
  // Starts from empty contents, so nothing of an earlier import remains. After a failure `data`
  // may hold the courses read up to that point, so the caller has to go by the status.
  data = ImportedTimeCourses{};
  if (tables.empty()) return Status::badDataFile("no table to import");
  if (options.times && options.times->size() < 2) {
    return Status::badDataFile("at least 2 sampling times are needed per time course");
  }
  // The row is added on request, or under WhenNoInputColumns when the options name no input
  // column.
  const bool addConstant =
      options.constantInput == ConstantInput::Always ||
      (options.constantInput == ConstantInput::WhenNoInputColumns && options.inputColumns.empty());
  // Zero means no floor, so it skips the range check. Log2 values are not raised to a floor, so
  // under that scale the number is not looked at.
  if (options.scale == ValueScale::Linear && options.linearFloor != 0.0) {
    if (const std::string problem = linearFloorProblem(options.linearFloor); !problem.empty()) {
      return Status::badDataFile("the floor: " + problem);
    }
  }
  // Set before the tables are read, because the variable count gives the height of each course's
  // matrix. The constant's name has to come last: checkVariableNames and the row order in
  // readCoursePoint both rely on it.
  data.inputNames = options.inputColumns;
  if (addConstant) data.inputNames.emplace_back(constantInputName);
  // With one list of times for every course, each course has exactly that many rows.
  const int rowsPerCourse = options.rowsPerCourse > 0 ? options.rowsPerCourse
                            : options.times           ? static_cast<int>(options.times->size())
                                                      : 0;

  for (const DelimitedTable& table : tables) {
    ColumnRoles roles;
    if (auto status = assignColumns(table, options, roles); !status.ok()) return status;
    // Compares addresses, so just the first table sets the gene names, however much a later one
    // resembles it. The later ones are checked against those names.
    if (&table == &tables.front()) {
      data.geneNames = roles.geneOrder;
    } else if (auto status = checkSameGenes(tables.front(), table, roles, data.geneNames);
               !status.ok()) {
      return status;
    }
    std::vector<std::vector<const TableRow*>> courses;
    if (auto status = splitIntoCourses(table, rowsPerCourse, courses); !status.ok()) {
      return status;
    }
    // Refused as soon as the count is known, before any value is read or a file written.
    if (const std::size_t total = data.courses.size() + courses.size();
        total > static_cast<std::size_t>(maxDatasetBlocks)) {
      return Status::badDataFile(table.sourceName + ": " + std::to_string(total) +
                                 " time courses so far, more than the " +
                                 std::to_string(maxDatasetBlocks) +
                                 " a data file may hold (each is one dataset block)");
    }
    // Counted anew for each table, so that a table gives one warning with a total and not one for
    // each value.
    int raisedToFloor = 0;
    for (const auto& rows : courses) {
      ImportedTimeCourse course;
      if (auto status = readCourse(table, rows, roles, options, data.geneNames,
                                   data.variableCount(), raisedToFloor, course);
          !status.ok()) {
        return status;
      }
      data.courses.push_back(std::move(course));
    }
    if (raisedToFloor > 0) {
      // The lines of the table's rows: several tables may share a name (Python's frames do).
      const auto& firstGroup = table.groups.front();
      const auto& lastGroup = table.groups.back();
      data.warnings.push_back(table.sourceName + ", lines " +
                              std::to_string(firstGroup.front().lineNumber) + "-" +
                              std::to_string(lastGroup.back().lineNumber) + ": " +
                              std::to_string(raisedToFloor) +
                              " value(s) below the floor " +
                              shortestNumberText(options.linearFloor) + " raised to it");
    }
  }
  return finishImport(data, addConstant);
}

Status applyPriorLinks(const LabelledMatrix& prior, std::string_view sourceName,
                                  ImportedTimeCourses& data) {
  // Works in two steps: each name of the matrix is matched to a variable number, then its values
  // are copied to those places. The matrix may name some of the variables in an order of its own;
  // links it does not mention are left as they were.
  const int variableCount = data.variableCount();
  std::vector<int> variableOf(prior.names.size());
  for (std::size_t k = 0; k < prior.names.size(); ++k) {
    int found = 0;
    for (int v = 1; v <= variableCount; ++v) {
      // Variables are numbered from 1, genes first and inputs after them. With 3 genes, v = 4
      // gives inputNames[4 - 1 - 3], the first input. That leaves 0 free to mean "not found".
      const std::string& name = v <= static_cast<int>(data.geneNames.size())
                                    ? data.geneNames[v - 1]
                                    : data.inputNames[v - 1 - data.geneNames.size()];
      if (name == prior.names[k]) found = v;
    }
    if (found == 0) {
      return Status::badDataFile(controlCharactersEscaped(sourceName) + ": " +
                                        shownForMessage(prior.names[k]) +
                                        " is neither a gene nor an input row of the tables");
    }
    variableOf[k] = found;
  }
  // finishImport has normally sized the matrix already, and its contents are then kept.
  if (data.priorLinks.rows() != variableCount) data.priorLinks = Matrix(variableCount, variableCount);
  const int n = static_cast<int>(prior.names.size());
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) {
      const double value = prior.values(r, c);
      const int target = variableOf[r - 1], source = variableOf[c - 1];
      // Rows are targets and columns are sources. Zeros are let through, so a prior may name the
      // last variable as long as it fixes no link to or from it. With a constant input row, that
      // row is the last variable.
      if (value != 0.0 && (target == variableCount || source == variableCount)) {
        return Status::badDataFile(
            controlCharactersEscaped(sourceName) + ": the link from " +
            shownForMessage(prior.names[c - 1]) + " to " + shownForMessage(prior.names[r - 1]) +
            " is fixed, but the data file has no place for links of its "
            "last variable (" +
            shownForMessage(target == variableCount ? prior.names[r - 1] : prior.names[c - 1]) +
            ")");
      }
      // The negated comparison refuses NaN as well as values that are too large in either
      // direction.
      if (!(std::fabs(value) <= maxPriorLinkMagnitude)) {
        return Status::badDataFile(
            controlCharactersEscaped(sourceName) + ": the link from " +
            shownForMessage(prior.names[c - 1]) + " to " + shownForMessage(prior.names[r - 1]) +
            " is fixed at " + shortestNumberText(value) + ", beyond the largest prior link of " +
            "magnitude 1e6 the data file holds");
      }
      data.priorLinks(target, source) = value;
    }
  }
  return Status::success();
}

}  // namespace kintrace::interchange
