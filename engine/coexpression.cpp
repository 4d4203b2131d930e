// Co-expression scores: rate correlation and kernel mutual information combined, then pruned.
#include "engine/coexpression.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "output/matrix_files.h"
#include "engine/parallel_for.h"

namespace kintrace {

namespace {

// Single-precision constants widened to double; these exact values keep the scores equal to the
// ones computed with the constants held in single precision.
constexpr double rateCorrelationWeight = 0.800000011920929;     // 0.8f
constexpr double mutualInformationWeight = 0.20000000298023224;  // 0.2f
constexpr double kernelWidth = 0.30000001192092896;             // sigma = 0.3f
constexpr double kernelWidthSquared = 0.09000000715255752;      // sigma * sigma
constexpr double kernelExponentFactor = 5.555555114039695;      // 1 / (2 sigma^2)
constexpr double singlePi = 3.1415927410125732;                 // pi as a float
constexpr double singleSqrtTwoPi = 2.5066282749176025;          // sqrt(2 pi) as a float
// At most this many entries are removed from one gene row by the pruning.
constexpr int maxRemovalsPerRow = 6;

}  // namespace

Matrix computeRateCorrelation(const Matrix& rates, int columnCount, const RunObserver* observer) {
  const int g = rates.rows();
  const int n = columnCount;
  // Mean and spread of every row, computed once: the same operations in the same order as
  // recomputing them for each pair.
  std::vector<double> mean(static_cast<std::size_t>(g) + 1, 0.0);
  std::vector<double> spread(static_cast<std::size_t>(g) + 1, 0.0);
  for (int i = 1; i <= g; ++i) {
    double sum = 0.0;
    for (int q = 1; q <= n; ++q) {
      sum += rates(i, q) / n;
    }
    double squares = 0.0;
    for (int q = 1; q <= n; ++q) {
      const double d = rates(i, q) - sum;
      squares += d * d;
    }
    mean[static_cast<std::size_t>(i)] = sum;
    spread[static_cast<std::size_t>(i)] = std::sqrt(squares);
  }
  Matrix r(g, g);
  for (int i = 1; i <= g; ++i) {
    if (cancelRequested(observer)) break;
    const double mi = mean[static_cast<std::size_t>(i)];
    const double si = spread[static_cast<std::size_t>(i)];
    for (int j = i; j <= g; ++j) {
      const double mj = mean[static_cast<std::size_t>(j)];
      const double sj = spread[static_cast<std::size_t>(j)];
      double value = 0.0;
      if (si > 0.0 && sj > 0.0) {
        for (int q = 1; q <= n; ++q) {
          value += ((rates(i, q) - mi) / si) * ((rates(j, q) - mj) / sj);
        }
      } else if (si == sj && mi == mj) {
        value = 1.0;
      }
      r(i, j) = std::fabs(value);
      r(j, i) = r(i, j);
    }
  }
  return r;
}

Matrix computeMutualInformation(const Matrix& expression, int threadCount,
                                const RunObserver* observer) {
  const int g = expression.rows();
  const int m = expression.columns();
  Matrix result(g, g);
  if (g == 0 || m == 0) {
    return result;
  }
  const double inverseCount = static_cast<double>(1.0f / static_cast<float>(m));
  const double jointFactor = ((0.5 / m) / kernelWidthSquared) / singlePi;
  const double marginalFactor = (inverseCount / kernelWidth) / singleSqrtTwoPi;

  // Marginal kernel sums of every row at every sample; a pair uses the sums of its two rows,
  // which are the same numbers whichever pair asks for them.
  Matrix marginal(m, g);  // marginal(a, i): sum over b of the kernel of row i at sample a
  for (int i = 1; i <= g; ++i) {
    for (int a = 1; a <= m; ++a) {
      double sum = 0.0;
      for (int b = 1; b <= m; ++b) {
        const double d = expression(i, a) - expression(i, b);
        sum += marginalFactor * std::exp(-kernelExponentFactor * (d * d));
      }
      marginal(a, i) = sum;
    }
  }

  // Pairs (i, j), i <= j, numbered row by row; each item writes only its own two entries.
  std::vector<int> pairFirst;
  std::vector<int> pairSecond;
  pairFirst.reserve(static_cast<std::size_t>(g) * static_cast<std::size_t>(g + 1) / 2);
  pairSecond.reserve(pairFirst.capacity());
  for (int i = 1; i <= g; ++i) {
    for (int j = i; j <= g; ++j) {
      pairFirst.push_back(i);
      pairSecond.push_back(j);
    }
  }
  const int pairCount = static_cast<int>(pairFirst.size());
  // A pair costs 3 M^2 exponentials: a large file can be cancelled between two pairs instead of
  // only after all of them.
  parallelFor(pairCount, workerCountFor(threadCount, pairCount), [&](int, int item) {
    if (cancelRequested(observer)) return;
    const int i = pairFirst[static_cast<std::size_t>(item)];
    const int j = pairSecond[static_cast<std::size_t>(item)];
    double entry = 0.0;
    for (int a = 1; a <= m; ++a) {
      const double xa = expression(i, a);
      const double ya = expression(j, a);
      double joint = 0.0;
      for (int b = 1; b <= m; ++b) {
        const double dx = xa - expression(i, b);
        const double dy = ya - expression(j, b);
        joint += jointFactor * std::exp(-kernelExponentFactor * ((dx * dx) + (dy * dy)));
      }
      entry += inverseCount * std::log(joint / (marginal(a, i) * marginal(a, j)));
    }
    result(i, j) = entry;
    result(j, i) = entry;
  });
  return result;
}

void pruneCoexpression(Matrix& coexpression, int geneCount, double threshold) {
  const int n = coexpression.columns();
  for (int g = 1; g <= geneCount; ++g) {
    int removals = 0;
    for (int r = 1; r <= geneCount; ++r) {
      if (removals >= maxRemovalsPerRow || !(coexpression(g, r) < threshold)) {
        continue;
      }
      int weakest = 0;
      for (int c = 1; c <= n; ++c) {
        const double value = coexpression(g, c);
        if (value > 0.0 && (weakest == 0 || value < coexpression(g, weakest))) {
          weakest = c;
        }
      }
      if (weakest != 0) {
        coexpression(g, weakest) = 0.0;
        ++removals;
      }
    }
  }
}

Status computeCoexpression(Matrix expression, Matrix rates, int rateColumnCount,
                           int variableCount, const InferenceParameters& parameters,
                           RunContext& context, Matrix& coexpression) {
  const int g = expression.rows();
  const int n = variableCount;
  Matrix correlation = computeRateCorrelation(rates, rateColumnCount, context.observer);
  Matrix information = computeMutualInformation(expression, context.threadCount, context.observer);
  rates.release();
  expression.release();
  // Stopped part-way: the scores are incomplete and CC.dat must not be written from them.
  if (cancelRequested(context.observer)) return Status::cancelled();

  coexpression = Matrix(n, n);
  Matrix& cc = coexpression;
  for (int j = 1; j <= g; ++j) {
    for (int i = 1; i <= g; ++i) {
      cc(i, j) = rateCorrelationWeight * correlation(i, j) +
                 mutualInformationWeight * information(i, j);
    }
  }
  for (int j = 1; j <= n; ++j) {
    cc(n, j) = 1.0;
    cc(j, n) = 1.0;
  }
  pruneCoexpression(cc, g, parameters.coexpressionThreshold);
  return Status::fromWrite(
      writeCoexpressionFile(context.outputDirectory, cc.values(), 1, n, 0.0));
}

}  // namespace kintrace
