#pragma once

#include <optional>
#include <string>

#include "engine/matrix.h"
#include "output/run_log.h"

namespace kintrace {

// One element of a matrix: 1-based row and column, and its value.
struct MatrixEntry {
  int row = 0;
  int column = 0;
  double value = 0.0;
};

// The first element of `matrix` that is NaN or infinite, column by column (the storage order), or
// nothing when every element is finite.
std::optional<MatrixEntry> firstNonFiniteEntry(const Matrix& matrix);

// The check a run passes before its files are put in place: every number of its output files is
// finite. Those numbers are the co-expression matrix (CC.dat) and the numbers given to the run log,
// which include every row of the final network (GRN.dat, GRN.dot). Returns the message that stops
// the run (what holds the first such value and where), or nothing when all are finite.
std::optional<std::string> nonFiniteOutputMessage(const Matrix& coexpression, const RunLog& log);

}  // namespace kintrace
