// Co-expression scores: rate correlation, kernel mutual information and the pruning.
#include "engine/coexpression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/pair_scorer.h"
#include "test_support/case_name.h"
#include "test_support/linear_dynamics_file.h"

namespace kintrace {
namespace {

Matrix rowsOf(const std::vector<std::vector<double>>& rows) {
  Matrix m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j)
      m(static_cast<int>(i + 1), static_cast<int>(j + 1)) = rows[i][j];
  return m;
}

std::vector<double> rowOf(const Matrix& m, int i) {
  std::vector<double> row;
  for (int j = 1; j <= m.columns(); ++j) row.push_back(m(i, j));
  return row;
}

TEST(RateCorrelation, PairsOfRows) {
  const Matrix rates = rowsOf({
      {1.0, 2.0, 3.0, 7.0},    // 1
      {1.0, 2.0, 3.0, 7.0},    // 2: identical to 1
      {-2.0, -4.0, -6.0, -14.0},  // 3: opposite direction, other scale
      {0.5, 0.5, 0.5, 0.5},    // 4: constant
      {0.5, 0.5, 0.5, 0.5},    // 5: same constant
      {0.25, 0.25, 0.25, 0.25},  // 6: other constant
      {1.0, 3.0, 2.0, 99.0},   // 7: hand case with row 8 over the first three columns
      {1.0, 2.0, 3.0, -5.0},   // 8
  });
  const Matrix r = computeRateCorrelation(rates, 4);
  EXPECT_NEAR(r(1, 2), 1.0, 1e-14);
  EXPECT_NEAR(r(1, 1), 1.0, 1e-14);
  EXPECT_NEAR(r(1, 3), 1.0, 1e-14);  // absolute value of -1
  EXPECT_EQ(r(4, 5), 1.0);           // two constant rows of the same value
  EXPECT_EQ(r(4, 4), 1.0);
  EXPECT_EQ(r(4, 6), 0.0);           // constant rows of different values
  EXPECT_EQ(r(1, 4), 0.0);           // a constant row with a varying one
  EXPECT_EQ(r(4, 1), 0.0);
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(r(i, j), r(j, i));

  // Only the first `columnCount` columns count: (1,3,2) against (1,2,3) has deviations
  // (-1,1,0) and (-1,0,1), so r = 1 / (sqrt 2 * sqrt 2) = 0.5.
  const Matrix firstThree = computeRateCorrelation(rates, 3);
  EXPECT_NEAR(firstThree(7, 8), 0.5, 1e-15);
}

TEST(MutualInformation, TwoSamplesMatchClosedForm) {
  // M = 2, rows x = (0, 1) and y = (0, 1): at both samples the joint sum is c1 (1 + e^(-2 kappa))
  // and each marginal c2 (1 + e^(-kappa)), with the single-precision constants.
  const Matrix expression = rowsOf({{0.0, 1.0}, {0.0, 1.0}, {0.0, 0.0}});
  const Matrix mi = computeMutualInformation(expression, 1);
  const double sigma = 0.3f;
  const double kappa = 1.0 / (2.0 * (sigma * sigma));
  const double c1 = ((0.5 / 2.0) / (sigma * sigma)) / static_cast<double>(3.14159265358979f);
  const double c2 = (0.5 / sigma) / static_cast<double>(2.50662827463100f);
  const double pxy = c1 * (1.0 + std::exp(-kappa * 2.0));
  const double px = c2 * (1.0 + std::exp(-kappa));
  EXPECT_NEAR(mi(1, 2), std::log(pxy / (px * px)), 1e-12);
  EXPECT_NEAR(mi(1, 1), mi(1, 2), 1e-12);  // row 2 equals row 1
  // A constant row: joint = c1 (1 + e^-kappa), marginals c2 (1 + e^-kappa) and 2 c2.
  const double constantPair = std::log((c1 * (1.0 + std::exp(-kappa))) / (px * (2.0 * c2)));
  EXPECT_NEAR(mi(1, 3), constantPair, 1e-12);
  EXPECT_EQ(mi(3, 1), mi(1, 3));
}

TEST(MutualInformation, SameBitsOnAnyThreadCount) {
  Matrix expression(9, 14);
  for (int j = 1; j <= 14; ++j)
    for (int i = 1; i <= 9; ++i) expression(i, j) = std::sin(0.7 * i * j + 0.3 * i) * 1.5;
  const Matrix one = computeMutualInformation(expression, 1);
  for (int threads : {2, 3, 4}) {
    const Matrix many = computeMutualInformation(expression, threads);
    for (std::size_t e = 0; e < one.values().size(); ++e)
      ASSERT_EQ(std::memcmp(&one.values()[e], &many.values()[e], sizeof(double)), 0)
          << "threads " << threads << " entry " << e;
  }
}

// The mutual information as a plain double loop: every kernel term computed where the sums use
// it, each marginal sum recomputed for every pair, in the order the estimate is written down. The
// scores must equal it bit for bit however the computation is arranged.
Matrix plainMutualInformation(const Matrix& x) {
  const int g = x.rows();
  const int m = x.columns();
  const double sigma = 0.3f;
  const double kappa = 1.0 / (2.0 * (sigma * sigma));
  const double inverseCount = 1.0f / static_cast<float>(m);
  const double jointFactor =
      ((0.5 / m) / (sigma * sigma)) / static_cast<double>(3.14159265358979f);
  const double marginalFactor = (inverseCount / sigma) / static_cast<double>(2.50662827463100f);
  const auto marginal = [&](int i, int a) {
    double sum = 0.0;
    for (int b = 1; b <= m; ++b) {
      const double d = x(i, a) - x(i, b);
      sum += marginalFactor * std::exp(-kappa * (d * d));
    }
    return sum;
  };
  Matrix mi(g, g);
  for (int i = 1; i <= g; ++i) {
    for (int j = 1; j <= g; ++j) {
      double entry = 0.0;
      for (int a = 1; a <= m; ++a) {
        double joint = 0.0;
        for (int b = 1; b <= m; ++b) {
          const double dx = x(i, a) - x(i, b);
          const double dy = x(j, a) - x(j, b);
          joint += jointFactor * std::exp(-kappa * ((dx * dx) + (dy * dy)));
        }
        entry += inverseCount * std::log(joint / (marginal(i, a) * marginal(j, a)));
      }
      mi(i, j) = entry;
    }
  }
  return mi;
}

struct PlainLoopCase {
  const char* name;
  std::vector<std::vector<double>> rows;  // gene rows over the samples
};

void PrintTo(const PlainLoopCase& c, std::ostream* out) { *out << c.name; }

// `genes` smooth rows over `samples` samples, of many different magnitudes: long sums whose
// rounding shows any change in the order of the additions.
std::vector<std::vector<double>> smoothCourses(int genes, int samples) {
  std::vector<std::vector<double>> rows(static_cast<std::size_t>(genes));
  for (int i = 0; i < genes; ++i)
    for (int a = 0; a < samples; ++a)
      rows[static_cast<std::size_t>(i)].push_back(0.5 + 0.45 * std::sin(0.37 * (i + 1) * a + i));
  return rows;
}

// The gene rows of a generated data file (random sparse stable dynamics), every course's samples
// side by side as the run's expression table holds them: the values the benchmarks score.
std::vector<std::vector<double>> linearDynamicsRows(int genes, int courses, int points) {
  std::ostringstream text;
  kintrace::testing::writeLinearDynamicsData(
      text, {.genes = genes, .courses = courses, .pointsPerCourse = points, .seed = 99});
  std::istringstream in(text.str());
  std::vector<std::vector<double>> rows(static_cast<std::size_t>(genes));
  std::string line;
  while (std::getline(in, line)) {
    if (line != "values") continue;
    for (auto& row : rows) {
      std::getline(in, line);
      std::istringstream numbers(line);
      for (double value = 0.0; numbers >> value;) row.push_back(value);
    }
  }
  for (const auto& row : rows) {
    if (row.size() != static_cast<std::size_t>(courses * points)) {
      throw std::logic_error("the generated file's values did not parse");
    }
  }
  return rows;
}

const PlainLoopCase plainLoopCases[] = {
    {"OneSample", {{0.4}, {0.7}}},
    {"SmoothCourses", smoothCourses(5, 40)},
    {"GeneratedLinearDynamics", linearDynamicsRows(12, 3, 21)},
    // Rows 1 and 2 equal, row 3 one value, row 4 a value repeated at the end like a steady
    // state, row 5 two values alternating (ties between many sample pairs), row 6 zeros of both
    // signs.
    {"RepeatsTiesAndConstantRows",
     {{0.1, 0.5, 0.5, 0.9, 0.3, 0.3, 0.7},
      {0.1, 0.5, 0.5, 0.9, 0.3, 0.3, 0.7},
      {0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25},
      {0.9, 0.6, 0.45, 0.4, 0.4, 0.4, 0.4},
      {0.2, 0.8, 0.2, 0.8, 0.2, 0.8, 0.2},
      {0.0, -0.0, 0.0, 0.3, -0.0, 0.3, 0.0}}},
    // Far-apart samples whose kernels underflow to zero, and differences beyond the range of a
    // double (+inf and -inf before squaring).
    {"UnderflowAndOverflowingDifferences",
     {{0.0, 40.0, -40.0, 0.0, 1e3},
      {1e308, -1e308, 0.0, 1e308, -1e308},
      {3.0, 3.0, 3.0, 3.0, 3.0},
      {-2.5, 7.25, 1e-300, -1e-300, 1.5}}},
};

// Every entry of `actual` has the bits of the same entry of `expected`.
void expectSameBits(const Matrix& actual, const Matrix& expected, const std::string& what) {
  ASSERT_EQ(actual.rows(), expected.rows());
  ASSERT_EQ(actual.columns(), expected.columns());
  for (int i = 1; i <= expected.rows(); ++i)
    for (int j = 1; j <= expected.columns(); ++j)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(actual(i, j)),
                std::bit_cast<std::uint64_t>(expected(i, j)))
          << what << " entry " << i << "," << j << ": " << actual(i, j) << " instead of "
          << expected(i, j);
}

// The rate correlation as a plain loop: mean, spread and deviations of both rows recomputed for
// every pair.
Matrix plainRateCorrelation(const Matrix& rates, int n) {
  const int g = rates.rows();
  const auto mean = [&](int i) {
    double sum = 0.0;
    for (int q = 1; q <= n; ++q) sum += rates(i, q) / n;
    return sum;
  };
  const auto spread = [&](int i) {
    double squares = 0.0;
    for (int q = 1; q <= n; ++q) squares += (rates(i, q) - mean(i)) * (rates(i, q) - mean(i));
    return std::sqrt(squares);
  };
  Matrix r(g, g);
  for (int i = 1; i <= g; ++i) {
    for (int j = 1; j <= g; ++j) {
      double value = 0.0;
      if (spread(i) > 0.0 && spread(j) > 0.0) {
        for (int q = 1; q <= n; ++q)
          value += ((rates(i, q) - mean(i)) / spread(i)) * ((rates(j, q) - mean(j)) / spread(j));
      } else if (spread(i) == spread(j) && mean(i) == mean(j)) {
        value = 1.0;
      }
      r(i, j) = std::fabs(value);
    }
  }
  return r;
}

class SameBitsAsPlainLoops : public ::testing::TestWithParam<PlainLoopCase> {};

TEST_P(SameBitsAsPlainLoops, MutualInformation) {
  const Matrix expression = rowsOf(GetParam().rows);
  const Matrix expected = plainMutualInformation(expression);
  for (int threads : {1, 2}) {
    expectSameBits(computeMutualInformation(expression, threads), expected,
                   "threads " + std::to_string(threads));
  }
}

// A scorer that hands the pairs out as another process would: in slices of `slice` pairs, scored
// into a buffer of their own (or straight into the matrix) in the order `order` gives the slices.
class SlicedScorer final : public PairScorer {
 public:
  enum class Order { Reverse, EvenThenOdd };
  SlicedScorer(long long slice, Order order, bool throughBuffer)
      : slice_(slice), order_(order), throughBuffer_(throughBuffer) {}

  void scorePairs(const MutualInformationPairs& pairs, Matrix& information,
                  const PairScoringContext& context) override {
    const long long slices = (pairs.pairCount() + slice_ - 1) / slice_;
    std::vector<long long> order;
    if (order_ == Order::Reverse) {
      for (long long s = slices - 1; s >= 0; --s) order.push_back(s);
    } else {
      for (long long s = 0; s < slices; s += 2) order.push_back(s);
      for (long long s = 1; s < slices; s += 2) order.push_back(s);
    }
    for (long long s : order) {
      const long long first = s * slice_;
      const long long count = std::min(slice_, pairs.pairCount() - first);
      if (throughBuffer_) {
        std::vector<double> entries(static_cast<std::size_t>(count), -1.0);
        pairs.score(first, entries, context.threadCount, context.observer, context.progress);
        pairs.store(first, entries, information);
      } else {
        pairs.scoreInto(first, count, information, context.threadCount, context.observer,
                        context.progress);
      }
    }
  }

 private:
  long long slice_;
  Order order_;
  bool throughBuffer_;
};

// Whatever slices the pairs are scored in, in whatever order and on how many threads, the matrix
// has the plain loops' bits, and the progress ends at every pair, never going back.
TEST_P(SameBitsAsPlainLoops, MutualInformationThroughAScorer) {
  const Matrix expression = rowsOf(GetParam().rows);
  const Matrix expected = plainMutualInformation(expression);
  const long long pairCount =
      static_cast<long long>(expression.rows()) * (expression.rows() + 1) / 2;
  const struct {
    const char* name;
    long long slice;
    SlicedScorer::Order order;
    bool throughBuffer;
    int threads;
  } scorers[] = {
      {"one pair at a time, last first", 1, SlicedScorer::Order::Reverse, true, 1},
      {"slices of 4, even then odd, two threads", 4, SlicedScorer::Order::EvenThenOdd, true, 2},
      {"slices of 3 straight into the matrix, last first", 3, SlicedScorer::Order::Reverse, false,
       3},
  };
  for (const auto& c : scorers) {
    SlicedScorer scorer(c.slice, c.order, c.throughBuffer);
    std::vector<long long> reports;
    const Matrix information = computeMutualInformation(
        expression, c.threads, nullptr,
        [&](long long scored, long long pairs) {
          EXPECT_EQ(pairs, pairCount);
          reports.push_back(scored);
        },
        &scorer);
    expectSameBits(information, expected, c.name);
    ASSERT_FALSE(reports.empty()) << c.name;
    EXPECT_EQ(reports.back(), pairCount) << c.name;
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << c.name;
  }
}

// The rows taken as rates, over all their columns and over all but the last.
TEST_P(SameBitsAsPlainLoops, RateCorrelation) {
  const Matrix rates = rowsOf(GetParam().rows);
  for (int columns = rates.columns(); columns >= std::max(1, rates.columns() - 1); --columns) {
    expectSameBits(computeRateCorrelation(rates, columns), plainRateCorrelation(rates, columns),
                   std::to_string(columns) + " columns");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SameBitsAsPlainLoops, ::testing::ValuesIn(plainLoopCases),
                         testing::caseName<PlainLoopCase>);

// Asks the run to stop from its `allowed`+1-th question on.
class StopAfterQuestions : public RunObserver {
 public:
  explicit StopAfterQuestions(int allowed) : left_(allowed) {}
  void onProgress(const RunProgress&) override {}
  bool cancelRequested() const override { return left_-- <= 0; }

 private:
  mutable std::atomic<int> left_;
};

// A stop request is seen between rows of the correlations and between pairs of the mutual
// information (one thread: rows and pairs in order, the pairs (i, j >= i) row by row): what was
// begun before it equals the full computation, and nothing after it is computed.
TEST(Coexpression, StopsBetweenRowsWhenAsked) {
  Matrix values(4, 6);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 4; ++i) values(i, j) = std::sin(0.9 * i * j + 0.2 * i);
  const Matrix fullCorrelation = computeRateCorrelation(values, 6);
  const Matrix fullInformation = computeMutualInformation(values, 1);
  // A pair (i, j) is computed in full or not at all; row 1 holds four pairs, row 2 three.
  const struct {
    const char* name;
    int allowed;                // questions answered "go on"
    int correlationRows;        // rows i whose pairs (i, j >= i) the correlation computes
    int informationPairs;       // pairs of the mutual information computed, in order
  } cases[] = {
      {"AtOnce", 0, 0, 0},
      {"AfterOneRowOrPair", 1, 1, 1},
      {"AfterFourRowsOrPairs", 4, 4, 4},
      {"AfterSevenPairs", 7, 4, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StopAfterQuestions correlationStop(c.allowed);
    const Matrix correlation = computeRateCorrelation(values, 6, &correlationStop);
    StopAfterQuestions informationStop(c.allowed);
    const Matrix information = computeMutualInformation(values, 1, &informationStop);
    int pair = 0;
    for (int i = 1; i <= 4; ++i) {
      for (int j = i; j <= 4; ++j) {
        ++pair;
        EXPECT_EQ(correlation(i, j), i <= c.correlationRows ? fullCorrelation(i, j) : 0.0)
            << i << "," << j;
        EXPECT_EQ(information(i, j), pair <= c.informationPairs ? fullInformation(i, j) : 0.0)
            << i << "," << j;
      }
    }
  }
}

struct PruneCase {
  const char* name;
  int geneCount;
  std::vector<double> row;  // row 1 of an N x N matrix, N = row.size()
  double threshold;
  std::vector<double> expected;
};

const PruneCase pruneCases[] = {
    // -0.1 triggers a removal, which takes the row's weakest positive score (0.4), not itself.
    {"RemovesWeakestPositiveNotTheTrigger", 3, {-0.1, 0.6, 0.4, 1.0}, 0.0, {-0.1, 0.6, 0.0, 1.0}},
    // Nothing below a zero threshold: nothing removed.
    {"ZeroThresholdKeepsNonNegativeRows", 3, {0.0, 0.6, 0.4, 1.0}, 0.0, {0.0, 0.6, 0.4, 1.0}},
    // Equal weakest scores: the lowest column goes.
    {"LowestColumnAmongEqualWeakest", 4, {-1.0, 0.9, 0.3, 0.3, 1.0}, 0.0,
     {-1.0, 0.9, 0.0, 0.3, 1.0}},
    // Threshold above everything: each of the G scanned entries removes one score, the 1.0 of
    // column N only once the gene scores are gone.
    {"ThresholdAboveEveryScoreRemovesG", 3, {0.5, 0.2, 0.4, 1.0}, 2.0, {0.0, 0.0, 0.0, 1.0}},
    {"FewPositivesAllRemovedIncludingColumnN", 3, {0.5, -0.2, 0.3, 1.0}, 2.0,
     {0.0, -0.2, 0.0, 0.0}},
    // At most six removals per row, the six smallest positive scores.
    {"AtMostSixRemovals", 8, {0.35, 0.8, 0.1, 0.7, 0.2, 0.6, 0.5, 0.3, 1.0}, 2.0,
     {0.0, 0.8, 0.0, 0.7, 0.0, 0.0, 0.0, 0.0, 1.0}},
    // An entry zeroed earlier in the scan counts as 0.0 when reached: it still triggers.
    {"ZeroedEntryTriggersWhenReached", 3, {0.5, 0.2, 0.05, 1.0}, 0.3, {0.5, 0.0, 0.0, 1.0}},
};

class PruneCoexpressionTest : public ::testing::TestWithParam<PruneCase> {};

TEST_P(PruneCoexpressionTest, PrunesRowOne) {
  const PruneCase& c = GetParam();
  const int n = static_cast<int>(c.row.size());
  Matrix m(n, n);
  for (int j = 1; j <= n; ++j) {
    m(1, j) = c.row[static_cast<std::size_t>(j - 1)];
    m(n, j) = 1.0;  // the last row is never pruned
  }
  pruneCoexpression(m, c.geneCount, c.threshold);
  EXPECT_EQ(rowOf(m, 1), c.expected);
  EXPECT_EQ(rowOf(m, n), std::vector<double>(static_cast<std::size_t>(n), 1.0));
}

INSTANTIATE_TEST_SUITE_P(Cases, PruneCoexpressionTest, ::testing::ValuesIn(pruneCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace kintrace
