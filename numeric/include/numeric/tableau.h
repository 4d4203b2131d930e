#pragma once

#include <cstddef>

#include "numeric/aligned_vector.h"

namespace kintrace {

// Dense simplex tableau of `rowCount` x `columnCount` doubles, column-major and 1-based:
// at(i, j) is row i, column j. Row 1 is the objective, row i + 1 constraint i, column 1 the
// constants, column k + 1 variable k. Column-major storage makes the pivot's rank-1 update run down
// contiguous columns; each column starts on a 64-byte boundary (its length is padded to a multiple
// of eight doubles, the padding held at 0.0), so that vector loads down a column stay within lines.
class Tableau {
 public:
  Tableau() = default;
  Tableau(int rowCount, int columnCount) { reset(rowCount, columnCount); }

  // Resizes to rowCount x columnCount and fills with 0.0, keeping the allocated capacity so that
  // a worker can reuse one tableau from one programme to the next.
  void reset(int rowCount, int columnCount) {
    rowCount_ = rowCount;
    columnCount_ = columnCount;
    stride_ = paddedColumnLength(rowCount);
    values_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(columnCount), 0.0);
  }

  int rowCount() const { return rowCount_; }
  int columnCount() const { return columnCount_; }
  double& at(int i, int j) { return values_[index(i, j)]; }
  double at(int i, int j) const { return values_[index(i, j)]; }
  // Start of column j (1-based), rowCount() contiguous values on a 64-byte boundary.
  double* column(int j) { return values_.data() + static_cast<std::size_t>(j - 1) * stride_; }
  const double* column(int j) const {
    return values_.data() + static_cast<std::size_t>(j - 1) * stride_;
  }

 private:
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * stride_;
  }
  int rowCount_ = 0;
  int columnCount_ = 0;
  int stride_ = 0;
  AlignedDoubles values_;
};

}  // namespace kintrace
