// The last check of a run before its files are put in place: no NaN or infinity in them.
#include "engine/finite_outputs.h"

#include <cmath>

namespace kintrace {

std::optional<MatrixEntry> firstNonFiniteEntry(const Matrix& matrix) {
  for (int j = 1; j <= matrix.columns(); ++j) {
    for (int i = 1; i <= matrix.rows(); ++i) {
      if (!std::isfinite(matrix(i, j))) return MatrixEntry{i, j, matrix(i, j)};
    }
  }
  return std::nullopt;
}

std::optional<std::string> nonFiniteOutputMessage(const Matrix& coexpression, const RunLog& log) {
  // A value that overflowed on the way (very large levels in the data file, for instance) makes
  // every later figure meaningless; the results are refused rather than written with NaN in them.
  const std::string consequence =
      " is not a finite number; no result file was replaced. The data file's values may be too "
      "large for the dynamics (they are log2 expression levels)";
  if (const std::optional<MatrixEntry> entry = firstNonFiniteEntry(coexpression)) {
    return "the co-expression score of row " + std::to_string(entry->row) + ", column " +
           std::to_string(entry->column) + consequence;
  }
  if (const char* record = log.firstNonFiniteRecord()) {
    return std::string("a value in ") + record + " (run log)" + consequence;
  }
  return std::nullopt;
}

}  // namespace kintrace
