#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace kintrace {

// Dense matrix of doubles, column-major, indexed from 1: m(i, j) is row i, column j.
// Allocation fills with 0.0 and throws std::bad_alloc when memory is exhausted.
class Matrix {
 public:
  Matrix() = default;
  Matrix(int rows, int columns)
      : rows_(rows),
        columns_(columns),
        values_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0) {}

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool empty() const { return values_.empty(); }

  double& operator()(int i, int j) { return values_[index(i, j)]; }
  double operator()(int i, int j) const { return values_[index(i, j)]; }

  // All elements, column after column; element (i, j) at [(i - 1) + (j - 1) * rows()].
  double* data() { return values_.data(); }
  const double* data() const { return values_.data(); }
  std::span<const double> values() const { return values_; }

  void fill(double value) { values_.assign(values_.size(), value); }
  // Releases the storage; the matrix becomes 0 x 0.
  void release() {
    rows_ = columns_ = 0;
    std::vector<double>().swap(values_);
  }

 private:
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_);
  }
  int rows_ = 0;
  int columns_ = 0;
  std::vector<double> values_;
};

}  // namespace kintrace
