// Square name-headed matrices: prior links for import, gold standards for evaluation.
#include "interchange/labelled_matrix.h"

#include <map>

#include "interchange/number_cells.h"
#include "engine/text_input.h"

namespace kintrace::interchange {

namespace {

// A missing mark such as NA is no number here, so a row that opens with one is taken to open with
// a name.
bool isNumberCell(const std::string& cell) {
  double ignored = 0.0;
  return classifyNumberCell(cell, ignored) == CellKind::Number;
}

// Every row of every group of `table`, in file order.
std::vector<const TableRow*> allRows(const DelimitedTable& table) {
  // The result points into the table's own rows, so the table must stay alive and unchanged while
  // the list is in use. Blank lines between groups leave no trace: two groups of 2 rows read like
  // one group of 4.
  std::vector<const TableRow*> rows;
  for (const auto& group : table.groups) {
    for (const auto& row : group) rows.push_back(&row);
  }
  return rows;
}

// The column names: the header, without its corner cell when the rows carry a leading name.
// Rows one cell longer than the header, or starting with a cell that is not a number, carry a
// leading row name (numeric gene identifiers are names too when the lengths say so).
Status columnNames(const DelimitedTable& table, const TableRow& firstRow, bool& rowNames,
                   std::vector<std::string>& names) {
  const std::size_t rowLength = firstRow.cells.size();
  // Length is tested first, so with a header of 3 names a first row of 4 cells has a row name even
  // if that cell is 17. With equal lengths only the first cell decides: "geneA 0 1" has a name, "0
  // 1 0" has none. The first row must hold a cell, because front() is read when the lengths do not
  // settle it.
  rowNames = rowLength == table.header.size() + 1 || !isNumberCell(firstRow.cells.front());
  names = table.header;
  // A first row of the wrong length can still pass here when it starts with a number; the cell
  // count check on each row in readLabelledMatrix refuses it.
  if (!rowNames) return Status::success();
  if (names.size() == rowLength) {
    names.erase(names.begin());  // the header carries a corner cell above the row names
  } else if (names.size() + 1 != rowLength) {
    // Only a row one cell longer than the header gets past this branch with the header kept whole.
    // With 3 names, a row of 5 cells that starts with a word ends here.
    return Status::badDataFile(
        table.sourceName + ", line " + std::to_string(firstRow.lineNumber) + ": a row of " +
        std::to_string(rowLength) + " cells (a name and values) does not fit a header of " +
        std::to_string(names.size()) + " names");
  }
  return Status::success();
}

// Maps each name to its 1-based position; refuses an empty or repeated name.
Status indexNames(const DelimitedTable& table, const std::vector<std::string>& names,
                  int firstValue, std::map<std::string, int>& indexByName) {
  const std::string headerLine =
      table.sourceName + ", line " + std::to_string(table.headerLineNumber);
  for (int j = 0; j < static_cast<int>(names.size()); ++j) {
    const std::string& name = names[static_cast<std::size_t>(j)];
    if (name.empty()) {
      return Status::badDataFile(headerLine + ", column " + std::to_string(j + 1 + firstValue) +
                                 ": empty name in the header");
    }
    // emplace leaves the map as it was and returns false when the name is already there. Names
    // must be unique because a row name is turned into a matrix row through this map.
    if (!indexByName.emplace(name, j + 1).second) {
      return Status::badDataFile(headerLine + ": the name " + shownForMessage(name) +
                                 " appears twice in the header");
    }
  }
  return Status::success();
}

// Reads one row's n values into row `target` of `values`.
Status readRowValues(const TableRow& row, const std::string& line,
                     const std::vector<std::string>& names, int firstValue, int target,
                     Matrix& values) {
  for (int j = 0; j < static_cast<int>(names.size()); ++j) {
    // The caller has already checked that the row holds names.size() + firstValue cells, so this
    // index stays in range. With row names, value j = 0 comes from cell 1.
    const std::string& cell = row.cells[static_cast<std::size_t>(j + firstValue)];
    double value = 0.0;
    const CellKind kind = classifyNumberCell(cell, value);
    if (kind != CellKind::Number) {
      return Status::badDataFile(line + ", column " + std::to_string(j + 1 + firstValue) + " (" +
                                 shownForMessage(names[static_cast<std::size_t>(j)]) + "): " +
                                 (kind == CellKind::Missing
                                      ? std::string("missing value")
                                      : quotedForMessage(cell) + " is not a number"));
    }
    values(target, j + 1) = value;
  }
  return Status::success();
}

}  // namespace

Status readLabelledMatrix(const DelimitedTable& table, LabelledMatrix& matrix) {
  const std::vector<const TableRow*> rows = allRows(table);
  const std::string where = table.sourceName;
  // This check must come before the layout is worked out, since rows.front() needs a row.
  if (rows.empty()) {
    return Status::badDataFile(where + ": no rows below the header of names");
  }
  bool rowNames = false;
  std::vector<std::string> names;
  // The first row alone settles whether rows carry names. Every later row is then held to the same
  // layout.
  if (auto status = columnNames(table, *rows.front(), rowNames, names); !status.ok()) {
    return status;
  }
  const int n = static_cast<int>(names.size());
  const int firstValue = rowNames ? 1 : 0;
  std::map<std::string, int> indexByName;
  if (auto status = indexNames(table, names, firstValue, indexByName); !status.ok()) {
    return status;
  }
  // The matrix must be square. Together with the refusal of unknown and repeated row names below,
  // n rows for n names mean that each name gets exactly one row, so no later test for a row left
  // out is needed.
  if (static_cast<int>(rows.size()) != n) {
    return Status::badDataFile(where + ": " + std::to_string(rows.size()) +
                               " rows below the header, expected one per name (" +
                               std::to_string(n) + ")");
  }

  Matrix values(n, n);
  // Indexed by the 1-based matrix row, hence the extra entry; entry 0 stays unused.
  std::vector<bool> rowSeen(static_cast<std::size_t>(n) + 1, false);
  for (int r = 0; r < n; ++r) {
    const TableRow& row = *rows[static_cast<std::size_t>(r)];
    const std::string line = where + ", line " + std::to_string(row.lineNumber);
    if (static_cast<int>(row.cells.size()) != n + firstValue) {
      return Status::badDataFile(line + ": " + std::to_string(row.cells.size()) +
                                 " cells, expected " + std::to_string(n + firstValue));
    }
    // Without row names the rows are taken in header order: the first row belongs to the first
    // name.
    int target = r + 1;
    if (rowNames) {
      auto found = indexByName.find(row.cells.front());
      if (found == indexByName.end()) {
        return Status::badDataFile(line + ", column 1: row name " +
                                   shownForMessage(row.cells.front()) +
                                   " is not a name of the header");
      }
      // Named rows may come in any order. Under a header A, B, C, a first row named C fills matrix
      // row 3, so rows and columns end up in the same order.
      target = found->second;
      if (rowSeen[static_cast<std::size_t>(target)]) {
        return Status::badDataFile(line + ", column 1: a second row for " + row.cells.front());
      }
    }
    rowSeen[static_cast<std::size_t>(target)] = true;
    if (auto status = readRowValues(row, line, names, firstValue, target, values); !status.ok()) {
      return status;
    }
  }
  // The output is written only after every row has passed, so a failure leaves the caller's matrix
  // as it was.
  matrix.names = std::move(names);
  matrix.values = std::move(values);
  return Status::success();
}

}  // namespace kintrace::interchange
