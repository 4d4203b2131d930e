// Square name-headed matrices: prior links for import, gold standards for evaluation.
#include "interchange/labelled_matrix.h"

#include <map>

#include "interchange/number_cells.h"
#include "engine/text_input.h"

namespace kintrace::interchange {

namespace {

bool isNumberCell(const std::string& cell) {
  double ignored = 0.0;
  return classifyNumberCell(cell, ignored) == CellKind::Number;
}

}  // namespace

Status readLabelledMatrix(const DelimitedTable& table, LabelledMatrix& matrix) {
  std::vector<const TableRow*> rows;
  for (const auto& group : table.groups) {
    for (const auto& row : group) rows.push_back(&row);
  }
  const std::string where = table.sourceName;
  if (rows.empty()) {
    return Status::badDataFile(where + ": no rows below the header of names");
  }

  // Rows one cell longer than the header, or starting with a cell that is not a number, carry a
  // leading row name (numeric gene identifiers are names too when the lengths say so).
  const std::size_t rowLength = rows.front()->cells.size();
  const bool rowNames =
      rowLength == table.header.size() + 1 || !isNumberCell(rows.front()->cells.front());
  std::vector<std::string> names = table.header;
  if (rowNames) {
    if (names.size() == rowLength) {
      names.erase(names.begin());  // the header carries a corner cell above the row names
    } else if (names.size() + 1 != rowLength) {
      return Status::badDataFile(
          where + ", line " + std::to_string(rows.front()->lineNumber) + ": a row of " +
          std::to_string(rowLength) + " cells (a name and values) does not fit a header of " +
          std::to_string(names.size()) + " names");
    }
  }
  const int n = static_cast<int>(names.size());
  const int firstValue = rowNames ? 1 : 0;

  std::map<std::string, int> indexByName;
  for (int j = 0; j < n; ++j) {
    if (names[j].empty()) {
      return Status::badDataFile(where + ", line " + std::to_string(table.headerLineNumber) +
                                        ", column " + std::to_string(j + 1 + firstValue) +
                                        ": empty name in the header");
    }
    if (!indexByName.emplace(names[j], j + 1).second) {
      return Status::badDataFile(where + ", line " + std::to_string(table.headerLineNumber) +
                                        ": the name " + shownForMessage(names[j]) +
                                        " appears twice in the header");
    }
  }
  if (static_cast<int>(rows.size()) != n) {
    return Status::badDataFile(where + ": " + std::to_string(rows.size()) +
                                      " rows below the header, expected one per name (" +
                                      std::to_string(n) + ")");
  }

  Matrix values(n, n);
  std::vector<bool> rowSeen(static_cast<std::size_t>(n) + 1, false);
  for (int r = 0; r < n; ++r) {
    const TableRow& row = *rows[r];
    const std::string line = where + ", line " + std::to_string(row.lineNumber);
    if (static_cast<int>(row.cells.size()) != n + firstValue) {
      return Status::badDataFile(line + ": " + std::to_string(row.cells.size()) +
                                        " cells, expected " + std::to_string(n + firstValue));
    }
    int target = r + 1;
    if (rowNames) {
      auto found = indexByName.find(row.cells.front());
      if (found == indexByName.end()) {
        return Status::badDataFile(line + ", column 1: row name " +
                                          shownForMessage(row.cells.front()) +
                                          " is not a name of the header");
      }
      target = found->second;
      if (rowSeen[target]) {
        return Status::badDataFile(line + ", column 1: a second row for " +
                                          row.cells.front());
      }
    }
    rowSeen[target] = true;
    for (int j = 0; j < n; ++j) {
      const std::string& cell = row.cells[j + firstValue];
      double value = 0.0;
      CellKind kind = classifyNumberCell(cell, value);
      if (kind != CellKind::Number) {
        return Status::badDataFile(line + ", column " + std::to_string(j + 1 + firstValue) +
                                          " (" + shownForMessage(names[j]) + "): " +
                                          (kind == CellKind::Missing
                                               ? std::string("missing value")
                                               : quotedForMessage(cell) + " is not a number"));
      }
      values(target, j + 1) = value;
    }
  }
  matrix.names = std::move(names);
  matrix.values = std::move(values);
  return Status::success();
}

}  // namespace kintrace::interchange
