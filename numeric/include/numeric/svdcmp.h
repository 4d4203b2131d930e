#pragma once

#include "numeric/numerical_warnings.h"

namespace kintrace {

// sqrt(p*p + q*q) without overflow or destructive underflow.
double stableHypot(double p, double q);

// Singular value decomposition A = U * diag(w) * V^T of the m x n matrix A held in the leading
// m x n block of `a` (column-major, leading dimension mp >= m, element (i, j) 1-based at
// a[(i - 1) + (j - 1) * mp]).
// On return `a` holds U in the same block, w[0..n-1] the n singular values in the order the
// diagonalisation leaves them (not sorted), and `v` (column-major, leading dimension np >= n) holds V
// (not V^T) in its leading n x n block. m < n is allowed. When a value fails to converge in 30
// iterations, "no convergence in svdcmp" goes to `warnings` (may be null) and the decomposition
// runs on to the end (that value is then left as reached, possibly negative). No input is
// rejected: a zero column or row skips its transformation. Rows mp > m of `a` and np > n of `v`
// are not touched. One work vector of n + 1 + max(m, n) doubles is allocated per call.
void svdcmp(double* a, int m, int n, int mp, int np, double* w, double* v,
            NumericalWarningSink* warnings);

}  // namespace kintrace
