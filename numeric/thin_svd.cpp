// The thin singular value decomposition, by LAPACK.
#include "numeric/thin_svd.h"

#include <algorithm>
#include <cstddef>

extern "C" {
// LAPACK's divide-and-conquer singular value decomposition (Fortran calling convention).
void dgesdd_(const char* jobz, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work,
             const int* lwork, int* iwork, int* info);
}

namespace kintrace {

// Fills result with column-major factors: left is m by p and rightT is p by n, where p = min(m,
// n). An empty matrix succeeds with empty arrays. On false the arrays may already be resized and
// hold no usable decomposition.
bool thinSvd(const double* a, int m, int n, int lda, ThinSvd& result) {
  result.rows = m;
  result.columns = n;
  result.rank = std::min(m, n);
  const int p = result.rank;
  if (p <= 0) {
    result.values.clear();
    result.left.clear();
    result.rightT.clear();
    return true;
  }
  // dgesdd overwrites its input: it works on a packed copy.
  std::vector<double> copy(static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
  // Drops the padding between columns: with m = 2 and lda = 5, column 1 moves from offset 5 to
  // offset 2, so the calls below pass m as the leading dimension.
  for (int j = 0; j < n; ++j) {
    std::copy_n(a + static_cast<std::size_t>(j) * static_cast<std::size_t>(lda), m,
                copy.begin() + static_cast<std::ptrdiff_t>(j) * m);
  }
  result.values.assign(static_cast<std::size_t>(p), 0.0);
  result.left.assign(static_cast<std::size_t>(m) * static_cast<std::size_t>(p), 0.0);
  result.rightT.assign(static_cast<std::size_t>(p) * static_cast<std::size_t>(n), 0.0);
  // dgesdd requires 8 * min(m, n) integers here.
  std::vector<int> iwork(static_cast<std::size_t>(8) * static_cast<std::size_t>(p));
  const char jobz = 'S';
  int info = 0;
  // A length of -1 asks dgesdd only for its preferred workspace size, returned in size.
  int lwork = -1;
  double size = 0.0;
  dgesdd_(&jobz, &m, &n, copy.data(), &m, result.values.data(), result.left.data(), &m,
          result.rightT.data(), &p, &size, &lwork, iwork.data(), &info);
  if (info != 0) return false;
  // The cast truncates, so one is added to keep the buffer from falling short.
  lwork = static_cast<int>(size) + 1;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dgesdd_(&jobz, &m, &n, copy.data(), &m, result.values.data(), result.left.data(), &m,
          result.rightT.data(), &p, work.data(), &lwork, iwork.data(), &info);
  return info == 0;
}

}  // namespace kintrace
