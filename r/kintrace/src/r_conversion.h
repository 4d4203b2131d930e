#pragma once

// Values between R and the engine: matrices both ways, and R vectors as the text cells of the
// interchange library's tables, so that its own rules and messages apply to R's tables.
#include <Rcpp.h>

#include <span>
#include <string>
#include <vector>

#include "engine/matrix.h"
#include "interchange/delimited_table.h"

namespace kintrace::r {

// A new rows x columns R matrix holding `values` (column-major, as Matrix and the run's views keep
// them, which is also R's layout).
Rcpp::NumericMatrix toRMatrix(std::span<const double> values, int rows, int columns);
Rcpp::NumericMatrix toRMatrix(const Matrix& matrix);

// A copy of the R matrix `values`; stops with an R error naming `what` when `square` is asked
// for and the matrix is not square.
Matrix toMatrix(const Rcpp::NumericMatrix& values, const std::string& what, bool square);

// The text of element `i` of the atomic vector `vector`, as a table file would hold it: a double
// in the shortest form that reads back to the same double, an integer in digits, a logical as
// TRUE or FALSE, a string as it stands, and any NA as "NA" (which the importer then names as not a
// number). Stops with an R error for a vector of another type.
std::string cellText(SEXP vector, R_xlen_t i);

// A table as the R layer hands it over: list(source, header (character), groups), each group
// list(first_line, columns): `columns` a list of equally long atomic vectors, one per header cell
// (see cellText), whose row r is the table's line first_line + r. The header is line 1.
interchange::DelimitedTable toTable(const Rcpp::List& table);

}  // namespace kintrace::r
