#pragma once

#include <string>
#include <vector>

#include "interchange/delimited_table.h"
#include "output/status.h"
#include "engine/matrix.h"

namespace kintrace::interchange {

// A square table of numbers over named variables: entry (i, j) belongs to row name i (the target)
// and column name j (the regulator), the orientation of the program's network matrix.
struct LabelledMatrix {
  std::vector<std::string> names;  // n names, the column order of the header
  Matrix values;                   // n x n, rows in the order of `names`
};

// Reads a square matrix from `table`: a header row of n names, then n rows of n numbers. The rows
// may carry a leading name cell (with or without a corner cell above it in the header); then rows
// are matched to the header by name, in any order, and otherwise they follow the header's order.
// Blank lines are ignored. Fails, naming the line and column, on a duplicate or unknown name, a
// row of the wrong length, a missing or non-numeric value, or a number of rows other than n.
[[nodiscard]] Status readLabelledMatrix(const DelimitedTable& table,
                                                   LabelledMatrix& matrix);

}  // namespace kintrace::interchange
