#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <span>
#include <string>
#include <vector>

#include "engine/matrix.h"
#include "interchange/delimited_table.h"

namespace kintrace::python {

namespace py = pybind11;

using FortranArray = py::array_t<double, py::array::f_style | py::array::forcecast>;

// A new rows x columns NumPy array holding `values` (column-major, as Matrix and the run's views
// keep them): element [i][j] is entry (i + 1, j + 1).
py::array_t<double> toArray(std::span<const double> values, int rows, int columns);
py::array_t<double> toArray(const Matrix& matrix);
// A one-dimensional NumPy array holding `values`.
py::array_t<double> toArray(const std::vector<double>& values);

// A copy of the two-dimensional `array` as a Matrix. Throws ValueError, naming `what`, when the
// array is not two-dimensional or (with `square`) not square.
Matrix toMatrix(const FortranArray& array, const std::string& what, bool square);

// toMatrix for a network's weights: also throws ValueError, naming `what` and the first cell in
// column-major order (row = target, column = source, both 1-based), when an entry is NaN or
// infinite, which no weight of a network can be.
Matrix toFiniteMatrix(const FortranArray& array, const std::string& what);

// A table as the Python layer hands it over: (source name, header line number, header cells,
// groups), each group a list of (line number, cells) rows, every cell a str. Groups must not be
// empty.
interchange::DelimitedTable toTable(const py::tuple& table);

}  // namespace kintrace::python
