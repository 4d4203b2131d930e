// Co-expression scores: rate correlation and kernel mutual information combined, then pruned.
#include "engine/coexpression.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "output/matrix_files.h"
#include "engine/pair_scorer.h"
#include "engine/stage_reporter.h"

namespace kintrace {

namespace {

// Single-precision constants widened to double; these exact values keep the scores equal to the
// ones computed with the constants held in single precision.
constexpr double rateCorrelationWeight = 0.800000011920929;     // 0.8f
constexpr double mutualInformationWeight = 0.20000000298023224;  // 0.2f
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

Matrix computeMutualInformation(
    const Matrix& expression, int threadCount, const RunObserver* observer,
    const std::function<void(long long scored, long long pairs)>& onPairsScored,
    PairScorer* scorer) {
  const int g = expression.rows();
  Matrix result(g, g);
  if (g == 0 || expression.columns() == 0) {
    return result;
  }
  const MutualInformationPairs pairs(expression, threadCount);
  PairProgress progress(pairs.pairCount(), onPairsScored);
  if (scorer != nullptr) {
    scorer->scorePairs(pairs, result,
                       {.threadCount = threadCount, .observer = observer, .progress = &progress});
  } else {
    pairs.scoreInto(0, pairs.pairCount(), result, threadCount, observer, &progress);
  }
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
      [&scoring](long long scored, long long /*pairs*/) { scoring.report(scored); },
      context.pairScorer);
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
