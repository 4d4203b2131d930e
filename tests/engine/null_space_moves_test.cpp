// The move of the dataset networks after a pass, against the plain triple loop, bit for bit.
#include "engine/null_space_moves.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace kintrace {
namespace {

// The plain order: for each (i, j), the sum from 0.0 over increasing t, then added once.
void plainMoves(std::vector<Matrix>& networks, const std::vector<Matrix>& coefficients,
                const std::vector<Matrix>& v) {
  for (std::size_t k = 0; k < networks.size(); ++k) {
    const int n = networks[k].rows();
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int t = 1; t <= n; ++t) sum += coefficients[k](i, t) * v[k](j, t);
        networks[k](i, j) += sum;
      }
    }
  }
}

Matrix randomMatrix(int n, std::mt19937_64& random, double scale) {
  // Magnitudes over many binades, so that most sums round differently in another order.
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-20, 20);
  Matrix m(n, n);
  const std::size_t size = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  for (std::size_t p = 0; p < size; ++p) {
    m.data()[p] = scale * std::ldexp(mantissa(random), exponent(random));
  }
  return m;
}

void expectSameBits(const std::vector<Matrix>& actual, const std::vector<Matrix>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k) {
    const auto& a = actual[k].values();
    const auto& e = expected[k].values();
    ASSERT_EQ(a.size(), e.size());
    for (std::size_t p = 0; p < a.size(); ++p) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(a[p]), std::bit_cast<std::uint64_t>(e[p]))
          << "dataset " << k << ", element " << p << ": " << a[p] << " vs " << e[p];
    }
  }
}

TEST(AddNullSpaceMoves, MatchesThePlainLoopBitForBit) {
  struct Case {
    int n;
    int datasets;
  };
  // Odd sizes leave remainders after any vector width.
  for (const Case c : {Case{1, 1}, Case{7, 3}, Case{37, 2}, Case{101, 2}}) {
    for (int threads : {1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << "n " << c.n << ", threads " << threads);
      std::mt19937_64 random(static_cast<std::uint64_t>(c.n * 31 + c.datasets));
      std::vector<Matrix> networks, coefficients, v;
      for (int k = 0; k < c.datasets; ++k) {
        networks.push_back(randomMatrix(c.n, random, 1.0));
        coefficients.push_back(randomMatrix(c.n, random, 1e-3));
        v.push_back(randomMatrix(c.n, random, 1.0));
      }
      std::vector<Matrix> expected = networks;
      plainMoves(expected, coefficients, v);
      addNullSpaceMoves(networks, coefficients, v, threads);
      expectSameBits(networks, expected);
    }
  }
}

TEST(AddNullSpaceMoves, ZeroCoefficientsStillAddTheirSums) {
  // A dataset without a programme has Y = 0: -0.0 entries of J become +0.0 (0.0 + -0.0 is +0.0,
  // and -0.0 + +0.0 is +0.0), and an infinite V entry turns its whole row of J to NaN (0 * inf).
  const double infinity = std::numeric_limits<double>::infinity();
  Matrix network(2, 2);
  network(1, 1) = -0.0;
  network(2, 1) = 3.0;
  network(1, 2) = -0.0;
  network(2, 2) = -5.0;
  Matrix v(2, 2);
  v(1, 1) = -2.0;
  v(1, 2) = 1.0;
  v(2, 1) = infinity;  // V(2, 1): enters the sums of column j = 2
  v(2, 2) = 1.0;
  std::vector<Matrix> networks{network};
  addNullSpaceMoves(networks, std::vector<Matrix>{Matrix(2, 2)}, std::vector<Matrix>{v}, 2);
  const Matrix& moved = networks[0];
  EXPECT_EQ(std::bit_cast<std::uint64_t>(moved(1, 1)), std::bit_cast<std::uint64_t>(0.0));
  EXPECT_EQ(moved(2, 1), 3.0);
  EXPECT_TRUE(std::isnan(moved(1, 2)));
  EXPECT_TRUE(std::isnan(moved(2, 2)));
}

}  // namespace
}  // namespace kintrace
