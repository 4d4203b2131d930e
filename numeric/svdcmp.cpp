#include "numeric/svdcmp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kintrace {

namespace {

// A value that has not split off after this many implicit-shift QR iterations is reported as not
// converged; the 30th iteration still runs, then the next value is taken.
constexpr int maxIterationsPerValue = 30;

constexpr const char* noConvergenceMessage = "no convergence in svdcmp";

// |p| with the sign of q; a zero q of either sign counts as non-negative.
double signOf(double p, double q) { return q >= 0.0 ? std::fabs(p) : -std::fabs(p); }

// Column-major 1-based view of a caller's matrix with leading dimension ld.
class ColumnMajor {
 public:
  ColumnMajor(double* data, int ld) : data_(data), ld_(ld) {}
  double& operator()(int i, int j) const {
    return data_[static_cast<std::ptrdiff_t>(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ld_];
  }
  // Column j as a 0-based array: column(j)[i - 1] is element (i, j).
  double* column(int j) const { return data_ + static_cast<std::ptrdiff_t>(j - 1) * ld_; }

 private:
  double* data_;
  std::ptrdiff_t ld_;
};

// Plane rotation of two columns over rows 1..rows: (p, q) becomes (p*cs + q*sn, -p*sn + q*cs).
void rotateColumns(double* __restrict__ first, double* __restrict__ second, int rows, double cs,
                   double sn) {
  for (int r = 0; r < rows; ++r) {
    const double p = first[r];
    const double q = second[r];
    first[r] = p * cs + q * sn;
    second[r] = -p * sn + q * cs;
  }
}

}  // namespace

double stableHypot(double p, double q) {
  const double absP = std::fabs(p);
  const double absQ = std::fabs(q);
  if (absP > absQ) {
    const double ratio = absQ / absP;
    return absP * std::sqrt(1.0 + ratio * ratio);
  }
  if (absQ == 0.0) return 0.0;
  const double ratio = absP / absQ;
  return absQ * std::sqrt(1.0 + ratio * ratio);
}

void svdcmp(double* aData, int m, int n, int mp, int np, double* wData, double* vData,
            NumericalWarningSink* warnings) {
  const ColumnMajor a(aData, mp);
  const ColumnMajor v(vData, np);
  auto w = [wData](int i) -> double& { return wData[i - 1]; };

  // superDiag[1..n] holds the superdiagonal of the bidiagonal form (superDiag[0] is unused);
  // scratch[0..max(m, n) - 1] holds row sums of the row step and a copy of one row of a.
  const int scratchSize = std::max(m, n);
  std::vector<double> storage(static_cast<std::size_t>(n) + 1 + static_cast<std::size_t>(scratchSize),
                              0.0);
  double* const superDiag = storage.data();
  double* const scratch = storage.data() + n + 1;

  double g = 0.0;
  double scale = 0.0;
  double normBound = 0.0;
  double s = 0.0;
  double f = 0.0;
  double h = 0.0;

  // 1. Householder reduction to upper bidiagonal form: column i is reflected onto its diagonal,
  //    then row i onto its first superdiagonal entry.
  for (int i = 1; i <= n; ++i) {
    const int l = i + 1;
    superDiag[i] = scale * g;
    g = s = scale = 0.0;
    if (i <= m) {
      double* const ci = a.column(i);
      for (int k = i; k <= m; ++k) scale += std::fabs(ci[k - 1]);
      if (scale != 0.0) {
        for (int k = i; k <= m; ++k) {
          ci[k - 1] /= scale;
          s += ci[k - 1] * ci[k - 1];
        }
        f = ci[i - 1];
        g = -signOf(std::sqrt(s), f);
        h = f * g - s;
        ci[i - 1] = f - g;
        for (int j = l; j <= n; ++j) {
          double* const cj = a.column(j);
          double sum = 0.0;
          for (int k = i; k <= m; ++k) sum += ci[k - 1] * cj[k - 1];
          f = sum / h;
          for (int k = i; k <= m; ++k) cj[k - 1] += f * ci[k - 1];
        }
        for (int k = i; k <= m; ++k) ci[k - 1] *= scale;
      }
    }
    w(i) = scale * g;
    g = s = scale = 0.0;
    if (i <= m && i != n) {
      for (int k = l; k <= n; ++k) scale += std::fabs(a(i, k));
      if (scale != 0.0) {
        for (int k = l; k <= n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        f = a(i, l);
        g = -signOf(std::sqrt(s), f);
        h = f * g - s;
        a(i, l) = f - g;
        for (int k = l; k <= n; ++k) superDiag[k] = a(i, k) / h;
        if (l <= m) {
          // Every row j = l..m gets s_j = sum over k of a(j,k)*a(i,k), then a(j,k) += s_j *
          // superDiag(k). Running k in the outer loop walks down contiguous columns; each s_j
          // still adds its terms in increasing k, so the sums are those of a row-by-row loop.
          double* const rowSums = scratch;
          for (int j = l; j <= m; ++j) rowSums[j - 1] = 0.0;
          for (int k = l; k <= n; ++k) {
            const double aik = a(i, k);
            const double* const ck = a.column(k);
            for (int j = l; j <= m; ++j) rowSums[j - 1] += ck[j - 1] * aik;
          }
          for (int k = l; k <= n; ++k) {
            const double dk = superDiag[k];
            double* const ck = a.column(k);
            for (int j = l; j <= m; ++j) ck[j - 1] += rowSums[j - 1] * dk;
          }
        }
        for (int k = l; k <= n; ++k) a(i, k) *= scale;
      }
    }
    normBound = std::max(normBound, std::fabs(w(i)) + std::fabs(superDiag[i]));
  }

  // 2. Accumulation of the right-hand transformations into V, from the last column back.
  //    g and l carry the previous i's superdiagonal entry and column.
  {
    int l = n + 1;
    for (int i = n; i >= 1; --i) {
      if (i < n) {
        if (g != 0.0) {
          double* const vi = v.column(i);
          // Two divisions, in this order, to avoid underflow.
          for (int j = l; j <= n; ++j) vi[j - 1] = (a(i, j) / a(i, l)) / g;
          double* const rowI = scratch;
          for (int k = l; k <= n; ++k) rowI[k - 1] = a(i, k);
          for (int j = l; j <= n; ++j) {
            double* const vj = v.column(j);
            double sum = 0.0;
            for (int k = l; k <= n; ++k) sum += rowI[k - 1] * vj[k - 1];
            for (int k = l; k <= n; ++k) vj[k - 1] += sum * vi[k - 1];
          }
        }
        for (int j = l; j <= n; ++j) {
          v(i, j) = 0.0;
          v(j, i) = 0.0;
        }
      }
      v(i, i) = 1.0;
      g = superDiag[i];
      l = i;
    }
  }

  // 3. Accumulation of the left-hand transformations into U, in place in a.
  for (int i = std::min(m, n); i >= 1; --i) {
    const int l = i + 1;
    g = w(i);
    for (int j = l; j <= n; ++j) a(i, j) = 0.0;
    double* const ci = a.column(i);
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j <= n; ++j) {
        double* const cj = a.column(j);
        double sum = 0.0;
        for (int k = l; k <= m; ++k) sum += ci[k - 1] * cj[k - 1];
        f = (sum / ci[i - 1]) * g;
        for (int k = i; k <= m; ++k) cj[k - 1] += f * ci[k - 1];
      }
      for (int k = i; k <= m; ++k) ci[k - 1] *= g;
    } else {
      for (int k = i; k <= m; ++k) ci[k - 1] = 0.0;
    }
    ci[i - 1] += 1.0;
  }

  // 4. Diagonalisation of the bidiagonal form, one singular value at a time from the last.
  //    Each pass of the iteration loop either finds w(k) split off (superDiag(k) negligible), makes
  //    it non-negative and moves on, or runs one implicit-shift QR sweep over the block l..k.
  for (int k = n; k >= 1; --k) {
    for (int its = 1; its <= maxIterationsPerValue; ++its) {
      // Split test: the first l (from k down) whose superDiag(l) is negligible against
      // normBound starts an unreduced block; a negligible w(l - 1) instead asks for the
      // superDiag(l) to be cancelled first. superDiag(1) is always 0, so l = 1 ends the scan
      // without a test: a NaN normBound would otherwise fail every comparison and read w(0).
      int l = k;
      bool cancel = false;
      for (; l >= 2; --l) {
        if (std::fabs(superDiag[l]) + normBound == normBound) break;
        if (std::fabs(w(l - 1)) + normBound == normBound) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        double cs = 0.0;
        double sn = 1.0;
        for (int i = l; i <= k; ++i) {
          f = sn * superDiag[i];
          superDiag[i] = cs * superDiag[i];
          if (std::fabs(f) + normBound == normBound) break;
          g = w(i);
          h = stableHypot(f, g);
          w(i) = h;
          h = 1.0 / h;
          cs = g * h;
          sn = -f * h;
          rotateColumns(a.column(l - 1), a.column(i), m, cs, sn);
        }
      }
      double z = w(k);
      if (l == k) {
        if (z < 0.0) {
          w(k) = -z;
          double* const vk = v.column(k);
          for (int r = 0; r < n; ++r) vk[r] = -vk[r];
        }
        break;
      }
      if (its == maxIterationsPerValue && warnings != nullptr) warnings->warn(noConvergenceMessage);

      // Shift from the trailing 2 x 2 minor.
      double x = w(l);
      double y = w(k - 1);
      g = superDiag[k - 1];
      h = superDiag[k];
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = stableHypot(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + signOf(g, f))) - h)) / x;

      // QR sweep: a Givens rotation on the right (into V) and one on the left (into U) per
      // column pair (j, j + 1) chase the bulge down the block.
      double cs = 1.0;
      double sn = 1.0;
      for (int j = l; j <= k - 1; ++j) {
        const int i = j + 1;
        g = superDiag[i];
        y = w(i);
        h = sn * g;
        g = cs * g;
        z = stableHypot(f, h);
        superDiag[j] = z;
        cs = f / z;
        sn = h / z;
        f = x * cs + g * sn;
        g = -x * sn + g * cs;
        h = y * sn;
        y = y * cs;
        rotateColumns(v.column(j), v.column(i), n, cs, sn);
        z = stableHypot(f, h);
        w(j) = z;
        if (z != 0.0) {
          z = 1.0 / z;
          cs = f * z;
          sn = h * z;
        }
        f = cs * g + sn * y;
        x = -sn * g + cs * y;
        rotateColumns(a.column(j), a.column(i), m, cs, sn);
      }
      superDiag[l] = 0.0;
      superDiag[k] = f;
      w(k) = x;
    }
  }
}

}  // namespace kintrace
