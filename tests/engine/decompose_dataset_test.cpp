// Per-dataset decomposition: the ordering of the singular values and the dataset's results,
// checked against quantities computed here by other means.
#include "engine/decompose_dataset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "output/run_log.h"
#include "small_linear_algebra.h"
#include "test_support/linear_dynamics_file.h"

namespace kintrace {
namespace {

// Columns c of U (2 rows) and V (N rows) hold the marker 10 c + row, so a test can see which
// original column ended where.
struct Columns {
  Matrix u;
  Matrix v;
};

Columns markedColumns(int n) {
  Columns c{Matrix(2, n), Matrix(n, n)};
  for (int col = 1; col <= n; ++col) {
    for (int row = 1; row <= 2; ++row) c.u(row, col) = 10 * col + row;
    for (int row = 1; row <= n; ++row) c.v(row, col) = 10 * col + row;
  }
  return c;
}

// Original column now at position `col` of both matrices (they must agree).
int originalColumn(const Columns& c, int col) {
  const int fromU = static_cast<int>(c.u(1, col)) / 10;
  const int fromV = static_cast<int>(c.v(1, col)) / 10;
  EXPECT_EQ(fromU, fromV);
  EXPECT_EQ(c.u(2, col), 10 * fromU + 2);
  EXPECT_EQ(c.v(c.v.rows(), col), 10 * fromV + c.v.rows());
  return fromV;
}

struct OrderCase {
  const char* name;
  std::vector<double> w;
  int maxMoves;
  std::vector<double> expected;
  std::vector<int> expectedColumns;  // original column at each position
};

const OrderCase orderCases[] = {
    // One move only: the largest value goes to the end, the rest keep their places.
    {"OneMove", {1, 5, 3, 0, 2}, 1, {1, 2, 3, 0, 5}, {1, 5, 3, 4, 2}},
    // Equal maxima: the lowest index moves first.
    {"EqualMaximaLowestIndexFirst", {4, 1, 4, 2}, 1, {2, 1, 4, 4}, {4, 2, 3, 1}},
    {"EqualMaximaTwoMoves", {4, 4, 1, 2}, 2, {2, 1, 4, 4}, {4, 3, 2, 1}},
    // As many moves as values: fully sorted.
    {"FullySorted", {3, 0, 5, 1, 2}, 5, {0, 1, 2, 3, 5}, {2, 4, 5, 1, 3}},
    {"MoreMovesThanValues", {3, 0, 5, 1, 2}, 9, {0, 1, 2, 3, 5}, {2, 4, 5, 1, 3}},
    // Moves stop when nothing positive is left in front.
    {"StopsAtZeros", {0, 2, 0, 1}, 4, {0, 0, 1, 2}, {1, 3, 4, 2}},
    // Nothing positive: nothing moves.
    {"AllZero", {0, 0, 0}, 3, {0, 0, 0}, {1, 2, 3}},
};

class OrderSingularValuesTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderSingularValuesTest, MovesValuesWithTheirColumns) {
  const OrderCase& c = GetParam();
  std::vector<double> w = c.w;
  Columns columns = markedColumns(static_cast<int>(w.size()));
  orderSingularValues(w, columns.u, 2, columns.v, c.maxMoves);
  EXPECT_EQ(w, c.expected);
  for (int col = 1; col <= static_cast<int>(w.size()); ++col) {
    EXPECT_EQ(originalColumn(columns, col), c.expectedColumns[static_cast<std::size_t>(col - 1)])
        << "position " << col;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderSingularValuesTest, ::testing::ValuesIn(orderCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Dataset 1 of the bundled example: 3 genes and 1 input (N = 4), times 0..3.
const std::vector<std::vector<double>> exampleRows{
    {0.10, 0.35, 0.20, -0.15}, {-0.20, -0.05, 0.30, 0.25}, {0.00, 0.40, 0.10, -0.30}, {1, 1, 0, 0}};

TEST(DecomposeDataset, ExampleDatasetAgainstIndependentFigures) {
  const int n = 4;
  const int m = 4;
  DatasetBlock block;
  block.index = 1;
  block.experimentCount = m;
  block.timePoints = {0, 1, 2, 3};
  block.rawRows = Matrix(n, m);
  // A(j, i) = 2^value of variable i at time j.
  std::vector<std::vector<double>> a(m, std::vector<double>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      a[j][i] = std::pow(2.0, exampleRows[i][j]);
      block.rawRows(i + 1, j + 1) = exampleRows[i][j];
    }

  std::string bytes;
  RunLog log;
  log.openInMemory(bytes);
  RunContext context{.log = log, .outputDirectory = "."};
  DatasetDecomposition result;
  ASSERT_TRUE(decomposeDataset(block, context, result).ok());
  ASSERT_TRUE(log.close().ok);

  // Rates (unit time steps) of every variable, m - 1 of them. The input row's values 1, 1, 0, 0
  // are the levels 2, 2, 1, 1: rates 0, -1, 0 exactly.
  ASSERT_EQ(result.rates.rows(), n);
  ASSERT_EQ(result.rates.columns(), m - 1);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= 3; ++j) {
      EXPECT_DOUBLE_EQ(result.rates(i, j), a[j][i - 1] - a[j - 1][i - 1]);
    }
  }
  EXPECT_EQ(result.rates(4, 1), 0.0);
  EXPECT_EQ(result.rates(4, 2), -1.0);
  EXPECT_EQ(result.rates(4, 3), 0.0);

  // Singular values of the 3 x 4 matrix A (rows 1..3): square roots of the eigenvalues of A A^T.
  std::vector<std::vector<double>> aat(3, std::vector<double>(3, 0.0));
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q)
      for (int i = 0; i < n; ++i) aat[p][q] += a[p][i] * a[q][i];
  const std::vector<double> eigen = testing::symmetricEigenvalues(aat);
  ASSERT_GT(eigen[0], 1e-6);  // full row rank: one null direction of the four
  EXPECT_EQ(result.nullSpaceDim, 1);

  // The log: 3 transformed rows, then 4 inverse singular values: 0 first (the null direction),
  // then 1/sigma for the ascending singular values.
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  ASSERT_EQ(lines.size(), 7u);
  for (int j = 0; j < 3; ++j) {
    ASSERT_EQ(lines[static_cast<std::size_t>(j)].size(), 1u + 12u * 4u);
    EXPECT_NEAR(std::stod(lines[static_cast<std::size_t>(j)].substr(1, 12)), a[j][0], 5e-7);
  }
  const std::string label = "inverse of the singular value";
  std::vector<double> logged;
  for (std::size_t l = 3; l < 7; ++l) {
    ASSERT_EQ(lines[l].rfind(label, 0), 0u) << lines[l];
    logged.push_back(std::stod(lines[l].substr(label.size())));
  }
  EXPECT_EQ(logged[0], 0.0);
  for (int l = 1; l <= 3; ++l) {
    EXPECT_NEAR(logged[static_cast<std::size_t>(l)], 1.0 / std::sqrt(eigen[static_cast<std::size_t>(l - 1)]), 1e-7);
  }

  // A has full row rank, so the minimum-norm solution meets J0 A^T = rates exactly; and column 1
  // of V (the null direction) is annihilated by A.
  const Matrix& j0 = result.particularNetwork;
  const Matrix& v = result.rightSingularVectors;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= 3; ++j) {
      double product = 0.0;
      for (int l = 1; l <= n; ++l) product += j0(i, l) * a[j - 1][l - 1];
      EXPECT_NEAR(product, a[j][i - 1] - a[j - 1][i - 1], 1e-10) << "row " << i << " time " << j;
    }
  }
  for (int j = 0; j < 3; ++j) {
    double product = 0.0;
    for (int l = 1; l <= n; ++l) product += a[j][l - 1] * v(l, 1);
    EXPECT_NEAR(product, 0.0, 1e-12);
  }
  // Minimum norm: every row of J0 is orthogonal to the null direction.
  for (int i = 1; i <= n; ++i) {
    double product = 0.0;
    for (int l = 1; l <= n; ++l) product += j0(i, l) * v(l, 1);
    EXPECT_NEAR(product, 0.0, 1e-10);
  }
}

TEST(DecomposeDataset, AllZeroFileValuesLeaveRankOne) {
  // Every value 0 -> every L = 1: rates 0, J0 = 0, A of rank 1 so Z = N - 1.
  const int n = 3;
  const int m = 4;
  DatasetBlock block;
  block.index = 1;
  block.experimentCount = m;
  block.timePoints = {0, 1, 2, 4};
  block.rawRows = Matrix(n, m);
  std::string bytes;
  RunLog log;
  log.openInMemory(bytes);
  RunContext context{.log = log, .outputDirectory = "."};
  DatasetDecomposition result;
  ASSERT_TRUE(decomposeDataset(block, context, result).ok());
  EXPECT_EQ(result.nullSpaceDim, n - 1);
  for (double value : result.particularNetwork.values()) EXPECT_EQ(value, 0.0);
  for (double value : result.rates.values()) EXPECT_EQ(value, 0.0);
}


// The thin decomposition against the full one on the same blocks: the same null-space dimension,
// the same row space (equal projectors W W^T; W orthonormal), the same particular network and the
// same inverse singular values in the log, within rounding. Blocks with fewer points than
// variables, with more, and of rank 1.
TEST(DecomposeDataset, ThinDecompositionSpansTheFullOnesRowSpace) {
  struct Case {
    const char* name;
    int n;
    int m;
    bool allZero;
  };
  const Case cases[] = {
      {"fewer points than variables", 40, 11, false},
      {"more points than variables", 5, 12, false},
      {"rank one", 12, 6, true},
  };
  testing::DrawSource draws(17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatasetBlock block;
    block.index = 1;
    block.experimentCount = c.m;
    block.rawRows = Matrix(c.n, c.m);
    for (int j = 0; j < c.m; ++j) block.timePoints.push_back(0.5 * j + 0.1 * draws.uniform());
    for (int j = 1; j <= c.m; ++j)
      for (int i = 1; i <= c.n; ++i) block.rawRows(i, j) = c.allZero ? 0.0 : 3.0 * draws.normal();

    DatasetDecomposition full;
    DatasetDecomposition thin;
    std::string fullLog;
    std::string thinLog;
    for (auto* run : {&full, &thin}) {
      RunLog log;
      log.openInMemory(run == &full ? fullLog : thinLog);
      RunContext context{.log = log, .outputDirectory = "."};
      ASSERT_TRUE(decomposeDataset(block, context, *run,
                                   run == &full ? DecompositionForm::full : DecompositionForm::thin)
                      .ok());
      ASSERT_TRUE(log.close().ok);
    }
    ASSERT_EQ(thin.nullSpaceDim, full.nullSpaceDim);
    const int z = full.nullSpaceDim;
    const int r = c.n - z;
    const Matrix& w = thin.rightSingularVectors;
    const Matrix& v = full.rightSingularVectors;
    ASSERT_EQ(w.rows(), c.n);
    ASSERT_EQ(w.columns(), r);
    for (int p = 1; p <= c.n; ++p) {
      for (int q = 1; q <= c.n; ++q) {
        double thinProjector = 0.0;
        double fullProjector = 0.0;
        for (int l = 1; l <= r; ++l) thinProjector += w(p, l) * w(q, l);
        for (int l = z + 1; l <= c.n; ++l) fullProjector += v(p, l) * v(q, l);
        EXPECT_NEAR(thinProjector, fullProjector, 1e-10) << p << ", " << q;
      }
    }
    for (int a = 1; a <= r; ++a) {
      for (int b = 1; b <= r; ++b) {
        double dot = 0.0;
        for (int p = 1; p <= c.n; ++p) dot += w(p, a) * w(p, b);
        EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12);
      }
    }
    double scale = 0.0;
    for (const double x : full.particularNetwork.values()) scale = std::max(scale, std::fabs(x));
    for (int j = 1; j <= c.n; ++j)
      for (int i = 1; i <= c.n; ++i)
        EXPECT_NEAR(thin.particularNetwork(i, j), full.particularNetwork(i, j), 1e-9 * (1.0 + scale));
    // The same records: the transformed rows byte for byte, the inverse values within rounding.
    const auto records = [](const std::string& bytes) {
      std::vector<std::string> lines;
      for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
           start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
      return lines;
    };
    const std::vector<std::string> fullLines = records(fullLog);
    const std::vector<std::string> thinLines = records(thinLog);
    ASSERT_EQ(thinLines.size(), fullLines.size());
    const std::string label = "inverse of the singular value";
    int inverseRecords = 0;
    for (std::size_t l = 0; l < fullLines.size(); ++l) {
      if (fullLines[l].rfind(label, 0) != 0) {
        EXPECT_EQ(thinLines[l], fullLines[l]);
        continue;
      }
      ++inverseRecords;
      ASSERT_EQ(thinLines[l].rfind(label, 0), 0u) << thinLines[l];
      const double thinValue = std::stod(thinLines[l].substr(label.size()));
      const double fullValue = std::stod(fullLines[l].substr(label.size()));
      EXPECT_NEAR(thinValue, fullValue, 1e-6 * (1.0 + std::fabs(fullValue))) << l;
    }
    EXPECT_EQ(inverseRecords, c.n);
  }
}

}  // namespace
}  // namespace kintrace
