// Co-expression scores: rate correlation and kernel mutual information combined, then pruned.
#include "engine/coexpression.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <vector>

#include "output/matrix_files.h"
#include "engine/parallel_for.h"
#include "engine/stage_reporter.h"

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
  // The standardised rates (rates(i, q) - mean) / spread of every row that varies, row after row:
  // each pair multiplies the same two quotients, so they are computed once per row.
  const std::size_t width = static_cast<std::size_t>(n);
  std::vector<double> standardised(static_cast<std::size_t>(g) * width, 0.0);
  for (int i = 1; i <= g; ++i) {
    const double mi = mean[static_cast<std::size_t>(i)];
    const double si = spread[static_cast<std::size_t>(i)];
    if (!(si > 0.0)) continue;
    double* row = standardised.data() + static_cast<std::size_t>(i - 1) * width;
    for (int q = 1; q <= n; ++q) {
      row[q - 1] = (rates(i, q) - mi) / si;
    }
  }
  Matrix r(g, g);
  for (int i = 1; i <= g; ++i) {
    if (cancelRequested(observer)) break;
    const double mi = mean[static_cast<std::size_t>(i)];
    const double si = spread[static_cast<std::size_t>(i)];
    const double* zi = standardised.data() + static_cast<std::size_t>(i - 1) * width;
    for (int j = i; j <= g; ++j) {
      const double mj = mean[static_cast<std::size_t>(j)];
      const double sj = spread[static_cast<std::size_t>(j)];
      const double* zj = standardised.data() + static_cast<std::size_t>(j - 1) * width;
      double value = 0.0;
      if (si > 0.0 && sj > 0.0) {
        for (std::size_t q = 0; q < width; ++q) {
          value += zi[q] * zj[q];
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

namespace {

// Copies the rows of `table` (column-major) into one block, row after row: row i at
// [(i - 1) * columns, i * columns). The kernel sums read a row sample after sample.
std::vector<double> rowsInOneBlock(const Matrix& table) {
  const std::size_t rows = static_cast<std::size_t>(table.rows());
  const std::size_t columns = static_cast<std::size_t>(table.columns());
  std::vector<double> block(rows * columns);
  for (std::size_t j = 0; j < columns; ++j) {
    for (std::size_t i = 0; i < rows; ++i) block[i * columns + j] = table.data()[i + j * rows];
  }
  return block;
}

// Kernel sums over m samples: sums[a] = the sum over b = 0, 1, ..., m - 1, added in that order
// from 0.0, of factor * exp(-kernelExponentFactor * squaredDistance(a, b)), for a = 0..m-1.
// squaredDistance(a, b) must be (x[a] - x[b])^2 summed over the rows that the kernel spans.
//
// The term of (a, b) is the term of (b, a) bit for bit: x[a] - x[b] and x[b] - x[a] round to exact
// negatives (the data file holds finite numbers only; an overflow gives -inf and +inf), so the
// squares and everything after them are the same numbers. Each term is therefore computed once,
// for a < b, and added to both sums. The order of the additions stays the plain one: when row a
// is reached, sums[a] holds the terms of b < a, which the rows before added in increasing b; then
// come its diagonal term and the terms of b > a, in increasing b. On the diagonal the difference
// is +0.0 and exp(-0.0) is exactly 1.0, so the term is the factor itself.
template <typename SquaredDistance>
void kernelSums(int m, double factor, SquaredDistance&& squaredDistance,
                std::vector<double>& sums) {
  const std::size_t count = static_cast<std::size_t>(m);
  std::fill(sums.begin(), sums.begin() + m, 0.0);
  for (std::size_t a = 0; a < count; ++a) {
    double sum = sums[a] + factor;
    for (std::size_t b = a + 1; b < count; ++b) {
      const double term = factor * std::exp(-kernelExponentFactor * squaredDistance(a, b));
      sum += term;
      sums[b] += term;
    }
    sums[a] = sum;
  }
}

}  // namespace

Matrix computeMutualInformation(
    const Matrix& expression, int threadCount, const RunObserver* observer,
    const std::function<void(long long scored, long long pairs)>& onPairsScored) {
  const int g = expression.rows();
  const int m = expression.columns();
  Matrix result(g, g);
  if (g == 0 || m == 0) {
    return result;
  }
  const double inverseCount = static_cast<double>(1.0f / static_cast<float>(m));
  const double jointFactor = ((0.5 / m) / kernelWidthSquared) / singlePi;
  const double marginalFactor = (inverseCount / kernelWidth) / singleSqrtTwoPi;
  const std::vector<double> rows = rowsInOneBlock(expression);
  const auto row = [&](int i) {
    return rows.data() + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(m);
  };
  // The m kernel sums of one row or pair, one vector per worker, reused by every item it takes.
  const int pairCount =
      static_cast<int>(static_cast<std::size_t>(g) * static_cast<std::size_t>(g + 1) / 2);
  const int workers = workerCountFor(threadCount, pairCount);
  std::vector<WorkerSlot<std::vector<double>>> scratch(static_cast<std::size_t>(workers));
  for (auto& slot : scratch) {
    slot.value.assign(static_cast<std::size_t>(m), 0.0);
  }

  // Marginal kernel sums of every row at every sample; a pair uses the sums of its two rows,
  // which are the same numbers whichever pair asks for them. Each item writes its own column.
  Matrix marginal(m, g);  // marginal(a, i): sum over b of the kernel of row i at sample a
  parallelFor(g, std::min(workers, g), [&](int worker, int item) {
    std::vector<double>& sums = scratch[static_cast<std::size_t>(worker)].value;
    const double* x = row(item + 1);
    kernelSums(m, marginalFactor, [x](std::size_t a, std::size_t b) {
      const double d = x[a] - x[b];
      return d * d;
    }, sums);
    for (int a = 1; a <= m; ++a) {
      marginal(a, item + 1) = sums[static_cast<std::size_t>(a - 1)];
    }
  });

  // Pairs (i, j), i <= j, numbered row by row; each item writes only its own two entries.
  std::vector<int> pairFirst;
  std::vector<int> pairSecond;
  pairFirst.reserve(static_cast<std::size_t>(pairCount));
  pairSecond.reserve(static_cast<std::size_t>(pairCount));
  for (int i = 1; i <= g; ++i) {
    for (int j = i; j <= g; ++j) {
      pairFirst.push_back(i);
      pairSecond.push_back(j);
    }
  }
  // A pair costs M (M - 1) / 2 exponentials: a large file can be cancelled between two pairs
  // instead of only after all of them, and is reported every `reportEvery` pairs.
  const long long reportEvery = std::max(1, pairCount / 400);
  std::atomic<long long> scored{0};
  long long reported = 0;
  std::mutex reporting;
  const auto noteScored = [&]() {
    const long long now = scored.fetch_add(1) + 1;
    if (!onPairsScored || (now % reportEvery != 0 && now != pairCount)) return;
    std::lock_guard lock(reporting);
    // Counts reach the lock out of order; only a larger one is passed on.
    if (now <= reported) return;
    reported = now;
    onPairsScored(now, pairCount);
  };
  parallelFor(pairCount, workers, [&](int worker, int item) {
    if (cancelRequested(observer)) return;
    const int i = pairFirst[static_cast<std::size_t>(item)];
    const int j = pairSecond[static_cast<std::size_t>(item)];
    std::vector<double>& sums = scratch[static_cast<std::size_t>(worker)].value;
    const double* x = row(i);
    const double* y = row(j);
    kernelSums(m, jointFactor, [x, y](std::size_t a, std::size_t b) {
      const double dx = x[a] - x[b];
      const double dy = y[a] - y[b];
      return (dx * dx) + (dy * dy);
    }, sums);
    double entry = 0.0;
    for (int a = 1; a <= m; ++a) {
      const double joint = sums[static_cast<std::size_t>(a - 1)];
      entry += inverseCount * std::log(joint / (marginal(a, i) * marginal(a, j)));
    }
    result(i, j) = entry;
    result(j, i) = entry;
    noteScored();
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
  StageReporter scoring(context.observer, StageProgress::Stage::Coexpression,
                       static_cast<long long>(g) * (g + 1) / 2);
  scoring.report(0);
  Matrix information = computeMutualInformation(
      expression, context.threadCount, context.observer,
      [&scoring](long long scored, long long /*pairs*/) { scoring.report(scored); });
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
  StageReporter(context.observer, StageProgress::Stage::Writing, 1).report(0, "CC.dat");
  return Status::fromWrite(
      writeCoexpressionFile(context.outputDirectory, cc.values(), 1, n, 0.0, context.threadCount));
}

}  // namespace kintrace
