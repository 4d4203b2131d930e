#pragma once

#include <vector>

namespace kintrace {

// The thin singular value decomposition A = U diag(s) V^T of an m x n matrix with m much smaller
// than n, by LAPACK's divide-and-conquer routine (dgesdd): only the p = min(m, n) singular
// values and their vectors, O(m^2 n) work and O(m n) storage instead of a full n x n V.
struct ThinSvd {
  int rows = 0;                   // m
  int columns = 0;                // n
  int rank = 0;                   // p = min(m, n), the number of values and vectors
  std::vector<double> values;     // s, p values in descending order
  std::vector<double> left;       // U, m x p, column-major
  std::vector<double> rightT;     // V^T, p x n, column-major: V(j, l) at [l + j p], 0-based
  double u(int i, int l) const { return left[static_cast<std::size_t>(i + l * rows)]; }
  double v(int j, int l) const { return rightT[static_cast<std::size_t>(l + j * rank)]; }
};

// Decomposes the m x n matrix held column-major in `a` (leading dimension lda >= m, 0-based;
// `a` is left unchanged) into `result`. Returns false when LAPACK reports that the decomposition
// did not converge or refused its arguments; `result` is then not to be used.
bool thinSvd(const double* a, int m, int n, int lda, ThinSvd& result);

}  // namespace kintrace
