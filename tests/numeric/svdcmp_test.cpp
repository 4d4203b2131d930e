/*
 * Checks the factors A = U·diag(w)·Vᵀ that svdcmp computes, and the stableHypot helper. decompose
 * copies a matrix into column-major buffers with chosen leading dimensions, makes the call and
 * unpacks the result. Tests then rebuild A, measure how far the columns are from orthonormal, and
 * compare w with values from an independent Jacobi method. Since w comes back unsorted, it is
 * sorted before that comparison. The worked cases also pin signs and positions, which the other
 * checks leave open.
 */
#include "numeric/svdcmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/recording_sink.h"

#include "test_support/case_name.h"

namespace kintrace {
namespace {

using testing::caseName;

// A dense column-major matrix with 1-based element access.
struct Matrix {
  int rows = 0;
  int columns = 0;
  std::vector<double> values;

  Matrix(int r, int c) : rows(r), columns(c), values(static_cast<std::size_t>(r) * c, 0.0) {}
  // Columns lie one after another: with 3 rows, element (2, 3) is at index 1 + 2 * 3 = 7. Indices
  // are not range-checked.
  double& operator()(int i, int j) { return values[(i - 1) + static_cast<std::size_t>(j - 1) * rows]; }
  double operator()(int i, int j) const {
    return values[(i - 1) + static_cast<std::size_t>(j - 1) * rows];
  }
  double maxAbs() const {
    double largest = 0.0;
    for (double x : values) largest = std::max(largest, std::fabs(x));
    return largest;
  }
};

// The first row sets the column count, so there must be at least one row and no later row may be
// shorter.
Matrix fromRows(const std::vector<std::vector<double>>& rows) {
  Matrix a(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int i = 1; i <= a.rows; ++i) {
    for (int j = 1; j <= a.columns; ++j) a(i, j) = rows[i - 1][j - 1];
  }
  return a;
}

// Column l of u and column l of v belong to w[l - 1].
struct Decomposition {
  Matrix u{0, 0};  // m x n
  std::vector<double> w;
  Matrix v{0, 0};  // n x n
};

constexpr double paddingSentinel = 12345.0;

// Runs svdcmp on a copy of `a` stored with leading dimensions mp and np; padding rows are filled
// with a sentinel and checked to come back untouched.
Decomposition decompose(const Matrix& a, int mp, int np, NumericalWarningSink* sink = nullptr) {
  const int m = a.rows;
  const int n = a.columns;
  // The row count of these matrices is the leading dimension, so mp >= m and np >= n must hold.
  // With m = 7 and mp = 10, column 2 starts at index 10.
  Matrix storedA(mp, n);
  Matrix storedV(np, n);
  // Fill first, copy second: what the copy leaves untouched is padding that still holds the
  // sentinel.
  std::fill(storedA.values.begin(), storedA.values.end(), paddingSentinel);
  std::fill(storedV.values.begin(), storedV.values.end(), paddingSentinel);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= m; ++i) storedA(i, j) = a(i, j);
  }
  Decomposition d;
  d.w.assign(static_cast<std::size_t>(n), paddingSentinel);
  svdcmp(storedA.values.data(), m, n, mp, np, d.w.data(), storedV.values.data(), sink);

  d.u = Matrix(m, n);
  d.v = Matrix(n, n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= m; ++i) d.u(i, j) = storedA(i, j);
    for (int i = m + 1; i <= mp; ++i) EXPECT_EQ(storedA(i, j), paddingSentinel) << "a row " << i;
    for (int i = 1; i <= n; ++i) d.v(i, j) = storedV(i, j);
    for (int i = n + 1; i <= np; ++i) EXPECT_EQ(storedV(i, j), paddingSentinel) << "v row " << i;
  }
  return d;
}

Decomposition decompose(const Matrix& a) { return decompose(a, a.rows, a.columns); }

// Singular values by one-sided Jacobi rotations of the columns (of A, or of A^T when A is wide),
// sorted in decreasing order and padded with zeros to n values.
std::vector<double> jacobiSingularValues(const Matrix& a) {
  // A and its transpose share their nonzero singular values. An 8 x 20 matrix is handled as 20 x
  // 8, which gives 8 values; the other 12 are zero.
  const bool wide = a.rows < a.columns;
  Matrix b(wide ? a.columns : a.rows, wide ? a.rows : a.columns);
  for (int i = 1; i <= a.rows; ++i) {
    for (int j = 1; j <= a.columns; ++j) (wide ? b(j, i) : b(i, j)) = a(i, j);
  }
  for (int sweep = 0; sweep < 100; ++sweep) {
    bool rotated = false;
    for (int p = 1; p < b.columns; ++p) {
      for (int q = p + 1; q <= b.columns; ++q) {
        double alpha = 0.0, beta = 0.0, gamma = 0.0;
        for (int i = 1; i <= b.rows; ++i) {
          alpha += b(i, p) * b(i, p);
          beta += b(i, q) * b(i, q);
          gamma += b(i, p) * b(i, q);
        }
        // The inner product is judged relative to the two column lengths, so column scaling does
        // not matter. The exact zero test also covers zero columns and keeps the division by gamma
        // defined.
        if (gamma == 0.0 || std::fabs(gamma) <= 1e-17 * std::sqrt(alpha * beta)) continue;
        rotated = true;
        // Making the rotated columns orthogonal requires t * t + 2 * zeta * t - 1 = 0 for the
        // tangent t. The next line takes the root of smaller magnitude, a turn of at most 45
        // degrees. For columns of equal length zeta is 0, so t = 1 and c = s = 1 / sqrt(2).
        const double zeta = (beta - alpha) / (2.0 * gamma);
        const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
        const double c = 1.0 / std::sqrt(1.0 + t * t);
        const double s = c * t;
        for (int i = 1; i <= b.rows; ++i) {
          const double x = b(i, p);
          const double y = b(i, q);
          b(i, p) = c * x - s * y;
          b(i, q) = s * x + c * y;
        }
      }
    }
    if (!rotated) break;
  }
  // Once the columns of b are orthogonal, their lengths are the singular values. Allocating n
  // entries up front supplies the padding zeros for a wide matrix.
  std::vector<double> sigma(static_cast<std::size_t>(a.columns), 0.0);
  for (int j = 1; j <= b.columns; ++j) {
    double norm = 0.0;
    for (int i = 1; i <= b.rows; ++i) norm += b(i, j) * b(i, j);
    sigma[j - 1] = std::sqrt(norm);
  }
  std::sort(sigma.begin(), sigma.end(), std::greater<>());
  return sigma;
}

// Returns the largest absolute entry of U·diag(w)·Vᵀ - A. V is stored untransposed, hence d.v(j,
// l).
double reconstructionError(const Matrix& a, const Decomposition& d) {
  double largest = 0.0;
  for (int i = 1; i <= a.rows; ++i) {
    for (int j = 1; j <= a.columns; ++j) {
      double sum = 0.0;
      for (int l = 1; l <= a.columns; ++l) sum += d.u(i, l) * d.w[l - 1] * d.v(j, l);
      largest = std::max(largest, std::fabs(sum - a(i, j)));
    }
  }
  return largest;
}

// Largest deviation of Q^T Q from the identity over the columns listed.
double orthonormalityError(const Matrix& q, const std::vector<int>& columns) {
  // Column numbers start at 1. The pair p == r checks unit length, the others perpendicularity; an
  // empty list gives 0.
  double largest = 0.0;
  for (int p : columns) {
    for (int r : columns) {
      double dot = 0.0;
      for (int i = 1; i <= q.rows; ++i) dot += q(i, p) * q(i, r);
      largest = std::max(largest, std::fabs(dot - (p == r ? 1.0 : 0.0)));
    }
  }
  return largest;
}

// ---- exact worked cases -----------------------------------------------------------------------

struct WorkedCase {
  std::string name;
  std::vector<std::vector<double>> a;
  std::vector<double> w;
  std::vector<std::vector<double>> u;
  std::vector<std::vector<double>> v;
};

class SvdWorkedCase : public ::testing::TestWithParam<WorkedCase> {};

// Negating column l of both U and V leaves their product unchanged, so a reconstruction check
// could not notice a different sign convention. Comparing entry by entry does.
TEST_P(SvdWorkedCase, GivesTheHandDerivedFactors) {
  const WorkedCase& c = GetParam();
  const Matrix a = fromRows(c.a);
  const Decomposition d = decompose(a);
  const Matrix u = fromRows(c.u);
  const Matrix v = fromRows(c.v);
  for (int j = 1; j <= a.columns; ++j) {
    EXPECT_NEAR(d.w[j - 1], c.w[j - 1], 1e-15) << "w" << j;
    for (int i = 1; i <= a.rows; ++i) EXPECT_NEAR(d.u(i, j), u(i, j), 1e-15) << "U" << i << j;
    for (int i = 1; i <= a.columns; ++i) EXPECT_NEAR(d.v(i, j), v(i, j), 1e-15) << "V" << i << j;
  }
}

// The expected factors multiply back to the input. In the first case the diagonal is (-1) * 3 *
// (-1) = 3 and (-1) * 2 * 1 = -2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvdWorkedCase,
    ::testing::Values(
        // The reflection turns 3 into -3; convergence flips it back together with column 1 of V.
        WorkedCase{"DiagonalWithNegativeEntry", {{3, 0}, {0, -2}}, {3, 2},
                   {{-1, 0}, {0, -1}}, {{-1, 0}, {0, 1}}},
        WorkedCase{"ValuesComeBackUnsorted", {{1, 0}, {0, 5}}, {1, 5},
                   {{-1, 0}, {0, -1}}, {{-1, 0}, {0, -1}}},
        WorkedCase{"ZeroMatrix", {{0, 0}, {0, 0}, {0, 0}}, {0, 0},
                   {{1, 0}, {0, 1}, {0, 0}}, {{1, 0}, {0, 1}}},
        // One row: the bidiagonal form is ((-1, 1), (0, 0)); one QR sweep leaves w = (0, -1) with
        // superDiag(2) = 1, the zero w(1) then has superDiag(2) cancelled into w(2) = sqrt(2).
        // The zero value ends in front, at a position inside the row count.
        WorkedCase{"SingleRowZeroValueEndsFirst", {{1, 1}}, {0, std::sqrt(2.0)}, {{0, -1}},
                   {{1 / std::sqrt(2.0), -1 / std::sqrt(2.0)},
                    {-1 / std::sqrt(2.0), -1 / std::sqrt(2.0)}}}),
    caseName<WorkedCase>);

TEST(Svdcmp, WideRankTwoMatrixHasAnExactZeroValueAndZeroUColumn) {
  const Matrix a = fromRows({{1, 2, 3}, {4, 5, 6}});
  const Decomposition d = decompose(a);
  EXPECT_EQ(d.w[2], 0.0);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(d.u(i, 3), 0.0);
  EXPECT_LE(reconstructionError(a, d), 1e-14 * a.maxAbs());
  EXPECT_LE(orthonormalityError(d.v, {1, 2, 3}), 1e-14);
  // Column 3 of U is zero and would give 0 instead of 1 for its length, so it is left out.
  EXPECT_LE(orthonormalityError(d.u, {1, 2}), 1e-14);
  std::vector<double> sorted = d.w;
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  const std::vector<double> reference = jacobiSingularValues(a);
  for (int l = 0; l < 3; ++l) EXPECT_NEAR(sorted[l], reference[l], 1e-13);
}

// ---- random matrices -------------------------------------------------------------------------

struct RandomShape {
  std::string name;
  int m, n;
  int mp, np;    // leading dimensions
  int rank;      // 0: full rank
  double spread; // columns scaled from 1 to this factor
};

class SvdRandomMatrix : public ::testing::TestWithParam<RandomShape> {};

Matrix randomMatrix(const RandomShape& shape, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Matrix a(shape.m, shape.n);
  if (shape.rank == 0) {
    for (double& x : a.values) x = uniform(rng);
  } else {
    // The product of an m x rank and a rank x n matrix has rank at most `rank`: 15 x 10 with rank
    // 4 leaves at least six zero singular values, up to rounding.
    Matrix left(shape.m, shape.rank);
    Matrix right(shape.rank, shape.n);
    for (double& x : left.values) x = uniform(rng);
    for (double& x : right.values) x = uniform(rng);
    for (int i = 1; i <= shape.m; ++i) {
      for (int j = 1; j <= shape.n; ++j) {
        for (int l = 1; l <= shape.rank; ++l) a(i, j) += left(i, l) * right(l, j);
      }
    }
  }
  for (int j = 1; j <= shape.n; ++j) {
    // The factors grow geometrically: nine columns and a spread of 1e12 give 1, about 31.6, 1000
    // and so on up to 1e12. A single column is handled apart because its exponent would be 0 / 0.
    const double factor = shape.n == 1 ? 1.0 : std::pow(shape.spread, (j - 1.0) / (shape.n - 1.0));
    for (int i = 1; i <= shape.m; ++i) a(i, j) *= factor;
  }
  return a;
}

TEST_P(SvdRandomMatrix, FactorsReproduceTheMatrixWithOrthonormalBases) {
  const RandomShape& shape = GetParam();
  // The seed depends on the shape alone, 30010 for 30 x 10. The generator lives outside the loop
  // so that the repeats draw different matrices.
  std::mt19937_64 rng(shape.m * 1000 + shape.n);
  for (int repeat = 0; repeat < 3; ++repeat) {
    SCOPED_TRACE("repeat " + std::to_string(repeat));
    const Matrix a = randomMatrix(shape, rng);
    testing::RecordingSink sink;
    const Decomposition d = decompose(a, shape.mp, shape.np, &sink);
    EXPECT_TRUE(sink.messages.empty());

    const std::vector<double> reference = jacobiSingularValues(a);
    const double largest = reference[0];
    EXPECT_LE(reconstructionError(a, d), 1e-12 * largest);
    // A singular value that is zero in exact arithmetic may come back as a rounding-level
    // positive number with an arbitrary (often zero) U column; only the others must be
    // orthonormal.
    std::vector<int> allColumns;
    std::vector<int> nonZeroColumns;
    for (int l = 1; l <= shape.n; ++l) {
      EXPECT_GE(d.w[l - 1], 0.0) << "w" << l;
      allColumns.push_back(l);
      if (d.w[l - 1] > 1e-12 * largest) nonZeroColumns.push_back(l);
    }
    // V is a square orthogonal matrix whatever the rank, so its columns are checked without
    // exception, unlike those of U.
    EXPECT_LE(orthonormalityError(d.v, allColumns), 1e-12);
    EXPECT_LE(orthonormalityError(d.u, nonZeroColumns), 1e-12);

    std::vector<double> sorted = d.w;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    for (int l = 0; l < shape.n; ++l) {
      EXPECT_NEAR(sorted[l], reference[l], 1e-12 * largest) << "value " << l + 1;
    }
  }
}

// The padding checks have work to do where mp > m or np > n: WideLikeADataset has one spare row in
// a, SingleRow two, PaddedLeadingDimensions three each in a and v.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SvdRandomMatrix,
    ::testing::Values(RandomShape{"Tall", 30, 10, 30, 10, 0, 1.0},
                      RandomShape{"Square", 12, 12, 12, 12, 0, 1.0},
                      RandomShape{"Wide", 8, 20, 8, 20, 0, 1.0},
                      RandomShape{"WideLikeADataset", 19, 40, 20, 40, 0, 1.0},
                      RandomShape{"RankDeficientTall", 15, 10, 15, 10, 4, 1.0},
                      RandomShape{"RankDeficientWide", 6, 12, 6, 12, 3, 1.0},
                      RandomShape{"PaddedLeadingDimensions", 7, 5, 10, 8, 0, 1.0},
                      RandomShape{"SingleColumn", 6, 1, 6, 1, 0, 1.0},
                      RandomShape{"SingleRow", 1, 6, 3, 6, 0, 1.0},
                      RandomShape{"ColumnsSpanningTwelveDecades", 9, 9, 9, 9, 0, 1e12}),
    caseName<RandomShape>);

// ---- non-convergence -------------------------------------------------------------------------

TEST(Svdcmp, NotANumberReportsNonConvergenceAndReturns) {
  Matrix a(3, 3);
  for (int j = 1; j <= 3; ++j) {
    for (int i = 1; i <= 3; ++i) a(i, j) = i + 2.0 * j;
  }
  a(2, 2) = std::numeric_limits<double>::quiet_NaN();
  // Every entry of the bidiagonal form becomes NaN, so no split test succeeds: values 3 and 2
  // each run their 30 iterations; value 1 always stands alone.
  testing::RecordingSink sink;
  decompose(a, 3, 3, &sink);
  EXPECT_EQ(sink.messages, std::vector<std::string>(2, "no convergence in svdcmp"));
  decompose(a, 3, 3, nullptr);  // a null sink keeps quiet and the call still returns
}

// ---- stableHypot ----------------------------------------------------------------------------

TEST(StableHypot, NeitherOverflowsNorUnderflows) {
  struct Case {
    double p, q, expected;
  };
  const double root2 = std::sqrt(2.0);
  // Squaring 1e300 overflows to infinity and squaring 1e-300 underflows to zero, so a plain sqrt(p
  // * p + q * q) would miss these results although they are representable.
  const Case cases[] = {{3, 4, 5},
                        {-3, 4, 5},
                        {4, -3, 5},
                        {0, 0, 0},
                        {0, -2, 2},
                        {-2, 0, 2},
                        {1e300, 1e300, root2 * 1e300},
                        {1e-300, -1e-300, root2 * 1e-300},
                        {1e200, 1, 1e200},
                        {5e-324, 0, 5e-324}};
  for (const Case& c : cases) {
    // The tolerance is relative. For 0 it is 0, and for 5e-324 it underflows to 0, so both must
    // match exactly.
    EXPECT_NEAR(stableHypot(c.p, c.q), c.expected, 1e-15 * c.expected) << c.p << ", " << c.q;
  }
}

}  // namespace
}  // namespace kintrace
