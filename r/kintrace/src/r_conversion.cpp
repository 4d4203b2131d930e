/*
 * Copies matrices between R and the engine and turns R tables, which arrive column by column, into
 * rows of text cells. toTable walks the groups and asks cellText for the text of each element.
 * Input of the wrong shape or type ends in Rcpp::stop, an R error rather than a failure list.
 */
#include "r_conversion.h"

#include <algorithm>
#include <charconv>

namespace kintrace::r {

Rcpp::NumericMatrix toRMatrix(std::span<const double> values, int rows, int columns) {
  Rcpp::NumericMatrix matrix(rows, columns);
  // The copy runs for the length of `values`, not of the matrix, so callers must pass exactly rows
  // * columns numbers.
  std::copy(values.begin(), values.end(), matrix.begin());
  return matrix;
}

Rcpp::NumericMatrix toRMatrix(const Matrix& matrix) {
  return toRMatrix(matrix.values(), matrix.rows(), matrix.columns());
}

Matrix toMatrix(const Rcpp::NumericMatrix& values, const std::string& what, bool square) {
  const int rows = values.nrow();
  const int columns = values.ncol();
  if (square && rows != columns) {
    Rcpp::stop(what + ": expected a square matrix, got " + std::to_string(rows) + " x " +
               std::to_string(columns));
  }
  Matrix matrix(rows, columns);
  std::copy(values.begin(), values.end(), matrix.data());
  return matrix;
}

namespace {

std::string shortestText(double value) {
  char text[64];
  // to_chars writes no terminating zero, so the string has to end at written.ptr.
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

}  // namespace

std::string cellText(SEXP vector, R_xlen_t i) {
  switch (TYPEOF(vector)) {
    case REALSXP: {
      const double value = REAL(vector)[i];
      // R's NA is itself a NaN, so it must be tested first; ISNAN is true of both.
      if (R_IsNA(value)) return "NA";
      if (ISNAN(value)) return "NaN";
      return shortestText(value);
    }
    case INTSXP: {
      const int value = INTEGER(vector)[i];
      return value == NA_INTEGER ? "NA" : std::to_string(value);
    }
    case LGLSXP: {
      const int value = LOGICAL(vector)[i];
      return value == NA_LOGICAL ? "NA" : (value != 0 ? "TRUE" : "FALSE");
    }
    case STRSXP: {
      SEXP value = STRING_ELT(vector, i);
      // NA_STRING is one shared object, hence the pointer comparison; the ordinary string "NA"
      // gives the same text.
      return value == NA_STRING ? "NA" : std::string(CHAR(value));
    }
    default:
      Rcpp::stop(std::string("a table cell of type ") + Rf_type2char(TYPEOF(vector)) +
                 ": expected numbers or text");
  }
}

interchange::DelimitedTable toTable(const Rcpp::List& table) {
  interchange::DelimitedTable result;
  result.sourceName = Rcpp::as<std::string>(table["source"]);
  result.headerLineNumber = 1;
  result.header = Rcpp::as<std::vector<std::string>>(table["header"]);
  const Rcpp::List groups = table["groups"];
  for (R_xlen_t g = 0; g < groups.size(); ++g) {
    const Rcpp::List group(VECTOR_ELT(groups, g));
    const int firstLine = Rcpp::as<int>(group["first_line"]);
    const Rcpp::List columns = group["columns"];
    // The first column sets the row count; a group with no columns counts as zero rows and is
    // refused.
    const R_xlen_t rowCount = columns.size() == 0 ? 0 : Rf_xlength(columns[0]);
    if (rowCount == 0) Rcpp::stop(result.sourceName + ": a time course without rows");
    std::vector<interchange::TableRow> rows(static_cast<std::size_t>(rowCount));
    for (R_xlen_t r = 0; r < rowCount; ++r) {
      // With first_line 2 and three rows, the rows get line numbers 2, 3 and 4.
      rows[static_cast<std::size_t>(r)].lineNumber = firstLine + static_cast<int>(r);
    }
    for (R_xlen_t c = 0; c < columns.size(); ++c) {
      SEXP column = VECTOR_ELT(columns, c);
      // Checked before any cell is read, since cellText does not check its index against the
      // vector's length.
      if (Rf_xlength(column) != rowCount) {
        Rcpp::stop(result.sourceName + ": columns of unequal length");
      }
      // Each column adds one cell to every row, so a row's cells end up in column order.
      for (R_xlen_t r = 0; r < rowCount; ++r) {
        rows[static_cast<std::size_t>(r)].cells.push_back(cellText(column, r));
      }
    }
    result.groups.push_back(std::move(rows));
  }
  return result;
}

}  // namespace kintrace::r
