#pragma once

// The gene pairs of the kernel mutual information, the costly part of the co-expression stage
// (G (G + 1) / 2 pairs of M (M - 1) / 2 exponentials each), and who scores them: this process's
// threads by default, or a PairScorer the caller supplies (other processes, for instance).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/matrix.h"

namespace kintrace {

class RunObserver;

// One gene pair (i, j), 1 <= i <= j <= G.
struct GenePair {
  int first = 0;
  int second = 0;
};

// Counts the pairs scored, from any thread, and passes the count on to `report` (may be empty)
// one call at a time and in increasing count: every pairCount / 400 pairs (at least every pair)
// and once more when the last is scored.
class PairProgress {
 public:
  PairProgress(long long pairCount, std::function<void(long long scored, long long pairs)> report);
  void scored(long long count);

 private:
  long long pairCount_;
  long long reportEvery_;
  std::function<void(long long, long long)> report_;
  std::atomic<long long> scored_{0};
  long long reported_ = 0;
  std::mutex reporting_;
};

// The mutual information of every pair of rows of an expression table (G rows, M samples), one
// pair at a time. The pairs are numbered from 0 row by row: (1, 1), (1, 2), ..., (1, G), (2, 2),
// .... Construction computes the marginal kernel sums of every row (G M^2 exponentials) on
// `threadCount` threads (0: one per usable processor); the entry of a pair is then the same double
// whichever process scores it, on how many threads and along with which other pairs.
class MutualInformationPairs {
 public:
  MutualInformationPairs(const Matrix& expression, int threadCount);
  ~MutualInformationPairs();
  MutualInformationPairs(const MutualInformationPairs&) = delete;
  MutualInformationPairs& operator=(const MutualInformationPairs&) = delete;

  int geneCount() const { return geneCount_; }
  int sampleCount() const { return sampleCount_; }
  long long pairCount() const;
  // The expression table the pairs are scored from (G x M), as given.
  const Matrix& expression() const { return expression_; }
  GenePair pairAt(long long index) const;

  // Scores pairs first .. first + entries.size() - 1 into entries (entries[q] the pair first + q)
  // on `threadCount` threads. Once `observer` (may be null) asks the run to stop, checked before
  // each pair, the pairs not begun keep the values they had. Each pair scored is counted in
  // `progress` (may be null).
  void score(long long first, std::span<double> entries, int threadCount,
             const RunObserver* observer, PairProgress* progress) const;
  // The same, each entry written to information(i, j) and information(j, i) (G x G).
  void scoreInto(long long first, long long count, Matrix& information, int threadCount,
                 const RunObserver* observer, PairProgress* progress) const;
  // Writes entries (those of pairs first, first + 1, ...) to information(i, j) and (j, i).
  void store(long long first, std::span<const double> entries, Matrix& information) const;

 private:
  struct Tables;
  template <typename Sink>
  void scoreEach(long long first, long long count, int threadCount, const RunObserver* observer,
                 PairProgress* progress, Sink&& sink) const;

  Matrix expression_;
  int geneCount_ = 0;
  int sampleCount_ = 0;
  std::unique_ptr<Tables> tables_;
};

// What a pair scorer may use besides the pairs: the threads of this process, who may ask the run
// to stop (may be null) and where each scored pair is counted (may be null).
struct PairScoringContext {
  int threadCount = 1;
  const RunObserver* observer = nullptr;
  PairProgress* progress = nullptr;
};

// Scores the pairs of the mutual information for the co-expression stage. A scorer decides only
// where and in which order pairs are scored: it must leave in `information` (G x G, zeros) the
// entry MutualInformationPairs::score gives each pair, at (i, j) and (j, i), and count every pair
// in context.progress. When context.observer asks the run to stop, a scorer may skip the pairs not
// yet started (the stage then ends cancelled). A scorer that cannot finish (a lost peer, say)
// throws PassSolverFailure (pass_solver.h), whose message says why; the run then fails without
// replacing any result file. One scorer may serve several runs one after another (the
// leave-one-out runs of a stability check).
class PairScorer {
 public:
  virtual ~PairScorer() = default;
  virtual void scorePairs(const MutualInformationPairs& pairs, Matrix& information,
                          const PairScoringContext& context) = 0;
};

}  // namespace kintrace
