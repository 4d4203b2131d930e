/*
 * Copies numbers and tables across the boundary between Python and the engine. Matrices are
 * column-major on both sides, so each crosses as one flat copy with no reordering of elements.
 * Input of the wrong shape, a non-finite weight or an empty group of rows raises ValueError with a
 * message naming the argument or table concerned.
 */
#include "array_conversion.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>

namespace kintrace::python {

// The copy runs to the end of `values`, so the caller must pass exactly rows * columns entries. In
// a 2 x 3 array, values[3] lands at [1][1].
py::array_t<double> toArray(std::span<const double> values, int rows, int columns) {
  py::array_t<double, py::array::f_style> array({rows, columns});
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

py::array_t<double> toArray(const Matrix& matrix) {
  return toArray(matrix.values(), matrix.rows(), matrix.columns());
}

py::array_t<double> toArray(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

Matrix toMatrix(const FortranArray& array, const std::string& what, bool square) {
  if (array.ndim() != 2) {
    throw py::value_error(what + ": expected a two-dimensional array, got " +
                          std::to_string(array.ndim()) + " dimensions");
  }
  const auto rows = static_cast<int>(array.shape(0));
  const auto columns = static_cast<int>(array.shape(1));
  if (square && rows != columns) {
    throw py::value_error(what + ": expected a square matrix, got " + std::to_string(rows) +
                          " x " + std::to_string(columns));
  }
  Matrix matrix(rows, columns);
  // FortranArray's flags have pybind11 convert other layouts and element types on the way in, so
  // data() is contiguous, column-major doubles.
  std::copy(array.data(), array.data() + array.size(), matrix.data());
  return matrix;
}

Matrix toFiniteMatrix(const FortranArray& array, const std::string& what) {
  Matrix matrix = toMatrix(array, what, true);
  for (int j = 1; j <= matrix.columns(); ++j) {
    for (int i = 1; i <= matrix.rows(); ++i) {
      if (std::isfinite(matrix(i, j))) continue;
      // Python's own str spells the value, giving "nan", "inf" or "-inf" as the caller would see
      // it.
      throw py::value_error(what + ": the weight in row " + std::to_string(i) + ", column " +
                            std::to_string(j) + " is " + py::str(py::float_(matrix(i, j))).cast<std::string>() +
                            ": expected a finite number");
    }
  }
  return matrix;
}

// Fields are taken by position, and a cast to the wrong type throws, so a caller gets a whole
// table or an exception.
interchange::DelimitedTable toTable(const py::tuple& table) {
  interchange::DelimitedTable result;
  result.sourceName = table[0].cast<std::string>();
  result.headerLineNumber = table[1].cast<int>();
  result.header = table[2].cast<std::vector<std::string>>();
  for (const py::handle group : table[3].cast<py::list>()) {
    std::vector<interchange::TableRow> rows;
    for (const py::handle row : group.cast<py::list>()) {
      const auto cells = row.cast<py::tuple>();
      rows.push_back({cells[0].cast<int>(), cells[1].cast<std::vector<std::string>>()});
    }
    // Tested for each group in turn; an empty list of groups passes and gives a table with no
    // groups.
    if (rows.empty()) throw py::value_error(result.sourceName + ": a time course without rows");
    result.groups.push_back(std::move(rows));
  }
  return result;
}

}  // namespace kintrace::python
