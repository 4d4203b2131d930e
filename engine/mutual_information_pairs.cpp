// The kernel mutual information of gene pairs: marginal sums once per row, then pair by pair.
#include "engine/pair_scorer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/parallel_for.h"
#include "engine/run_observer.h"

namespace kintrace {

namespace {

// Single-precision constants widened to double; these exact values keep the scores equal to the
// ones computed with the constants held in single precision.
constexpr double kernelWidth = 0.30000001192092896;             // sigma = 0.3f
constexpr double kernelWidthSquared = 0.09000000715255752;      // sigma * sigma
constexpr double kernelExponentFactor = 5.555555114039695;      // 1 / (2 sigma^2)
constexpr double singlePi = 3.1415927410125732;                 // pi as a float
constexpr double singleSqrtTwoPi = 2.5066282749176025;          // sqrt(2 pi) as a float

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

// The m kernel sums of one row or pair, one vector per worker, reused by every item it takes.
using Scratch = std::vector<WorkerSlot<std::vector<double>>>;

Scratch scratchFor(int workers, int m) {
  Scratch scratch(static_cast<std::size_t>(workers));
  for (auto& slot : scratch) slot.value.assign(static_cast<std::size_t>(m), 0.0);
  return scratch;
}

}  // namespace

PairProgress::PairProgress(long long pairCount,
                           std::function<void(long long scored, long long pairs)> report)
    : pairCount_(pairCount),
      reportEvery_(std::max(1LL, pairCount / 400)),
      report_(std::move(report)) {}

void PairProgress::scored(long long count) {
  if (count <= 0) return;
  const long long before = scored_.fetch_add(count);
  const long long now = before + count;
  // Reported when this call crosses a multiple of reportEvery_, or reaches the last pair.
  if (!report_ || (now / reportEvery_ == before / reportEvery_ && now != pairCount_)) return;
  std::lock_guard lock(reporting_);
  // Counts reach the lock out of order; only a larger one is passed on.
  if (now <= reported_) return;
  reported_ = now;
  report_(now, pairCount_);
}

struct MutualInformationPairs::Tables {
  std::vector<double> rows;  // the expression rows in one block (rowsInOneBlock)
  Matrix marginal;  // marginal(a, i): sum over b of the kernel of row i at sample a (M x G)
  // pairStart[i - 1]: the number of the pair (i, i); pairStart[G] the pair count.
  std::vector<long long> pairStart;
  double inverseCount = 0.0;
  double jointFactor = 0.0;

  const double* row(int i, int m) const {
    return rows.data() + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(m);
  }
};

MutualInformationPairs::MutualInformationPairs(const Matrix& expression, int threadCount)
    : expression_(expression),
      geneCount_(expression.rows()),
      sampleCount_(expression.columns()),
      tables_(std::make_unique<Tables>()) {
  const int g = geneCount_;
  const int m = sampleCount_;
  Tables& t = *tables_;
  t.pairStart.assign(static_cast<std::size_t>(g) + 1, 0);
  for (int i = 1; i <= g; ++i) {
    const std::size_t row = static_cast<std::size_t>(i);
    t.pairStart[row] = t.pairStart[row - 1] + (g - i + 1);
  }
  if (g == 0 || m == 0) return;
  t.inverseCount = static_cast<double>(1.0f / static_cast<float>(m));
  t.jointFactor = ((0.5 / m) / kernelWidthSquared) / singlePi;
  const double marginalFactor = (t.inverseCount / kernelWidth) / singleSqrtTwoPi;
  t.rows = rowsInOneBlock(expression);
  // A pair uses the sums of its two rows, which are the same numbers whichever pair asks for
  // them. Each item writes its own column.
  t.marginal = Matrix(m, g);
  const int workers = workerCountFor(threadCount, g);
  Scratch scratch = scratchFor(workers, m);
  parallelFor(g, workers, [&](int worker, int item) {
    std::vector<double>& sums = scratch[static_cast<std::size_t>(worker)].value;
    const double* x = t.row(item + 1, m);
    kernelSums(m, marginalFactor, [x](std::size_t a, std::size_t b) {
      const double d = x[a] - x[b];
      return d * d;
    }, sums);
    for (int a = 1; a <= m; ++a) {
      t.marginal(a, item + 1) = sums[static_cast<std::size_t>(a - 1)];
    }
  });
}

MutualInformationPairs::~MutualInformationPairs() = default;

long long MutualInformationPairs::pairCount() const { return tables_->pairStart.back(); }

GenePair MutualInformationPairs::pairAt(long long index) const {
  const std::vector<long long>& start = tables_->pairStart;
  // The last row whose first pair is at or before `index`.
  const auto after = std::upper_bound(start.begin(), start.end() - 1, index);
  const int i = static_cast<int>(after - start.begin());
  return {i, i + static_cast<int>(index - start[static_cast<std::size_t>(i - 1)])};
}

// Scores pairs first .. first + count - 1 and hands each to sink(q, i, j, entry), q counted from
// first; the one place where a pair's entry is computed.
template <typename Sink>
void MutualInformationPairs::scoreEach(long long first, long long count, int threadCount,
                                       const RunObserver* observer, PairProgress* progress,
                                       Sink&& sink) const {
  const int m = sampleCount_;
  if (count <= 0 || m == 0) return;
  const Tables& t = *tables_;
  const int items = static_cast<int>(count);
  const int workers = workerCountFor(threadCount, items);
  Scratch scratch = scratchFor(workers, m);
  parallelFor(items, workers, [&](int worker, int item) {
    if (cancelRequested(observer)) return;
    const GenePair pair = pairAt(first + item);
    std::vector<double>& sums = scratch[static_cast<std::size_t>(worker)].value;
    const double* x = t.row(pair.first, m);
    const double* y = t.row(pair.second, m);
    kernelSums(m, t.jointFactor, [x, y](std::size_t a, std::size_t b) {
      const double dx = x[a] - x[b];
      const double dy = y[a] - y[b];
      return (dx * dx) + (dy * dy);
    }, sums);
    double entry = 0.0;
    for (int a = 1; a <= m; ++a) {
      const double joint = sums[static_cast<std::size_t>(a - 1)];
      entry += t.inverseCount *
               std::log(joint / (t.marginal(a, pair.first) * t.marginal(a, pair.second)));
    }
    sink(item, pair, entry);
    if (progress != nullptr) progress->scored(1);
  });
}

void MutualInformationPairs::score(long long first, std::span<double> entries, int threadCount,
                                   const RunObserver* observer, PairProgress* progress) const {
  scoreEach(first, static_cast<long long>(entries.size()), threadCount, observer, progress,
            [&entries](int item, GenePair, double entry) {
              entries[static_cast<std::size_t>(item)] = entry;
            });
}

void MutualInformationPairs::scoreInto(long long first, long long count, Matrix& information,
                                       int threadCount, const RunObserver* observer,
                                       PairProgress* progress) const {
  scoreEach(first, count, threadCount, observer, progress,
            [&information](int, GenePair pair, double entry) {
              information(pair.first, pair.second) = entry;
              information(pair.second, pair.first) = entry;
            });
}

void MutualInformationPairs::store(long long first, std::span<const double> entries,
                                   Matrix& information) const {
  for (std::size_t q = 0; q < entries.size(); ++q) {
    const GenePair pair = pairAt(first + static_cast<long long>(q));
    information(pair.first, pair.second) = entries[q];
    information(pair.second, pair.first) = entries[q];
  }
}

}  // namespace kintrace
