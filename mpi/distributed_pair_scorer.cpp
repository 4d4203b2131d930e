// Rank 0's side of a distributed co-expression stage: the broadcast, the chunk queue, its share.
#include "distributed_pair_scorer.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <iomanip>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/run_observer.h"
#include "pass_messages.h"
#include "work_queue.h"

namespace kintrace::mpi {

namespace {

using Clock = std::chrono::steady_clock;

// Kernel terms of one chunk: a pair of M samples has M (M - 1) / 2 of them.
constexpr long long termsPerChunk = 1LL << 21;

// The chunks of a stage, handed out in increasing order to rank 0's threads and to the serving
// ranks, until the run is asked to stop or the stage is abandoned.
class ChunkQueue {
 public:
  explicit ChunkQueue(int chunks) : chunks_(chunks) {}

  struct Claim {
    int first = 0;
    int count = 0;
  };
  // Up to `wanted` chunks not handed out yet, consecutive.
  Claim claim(int wanted, const RunObserver* observer) {
    if (cancelRequested(observer)) return {};
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return {};
    const Claim claimed{next_, std::clamp(wanted, 0, chunks_ - next_)};
    next_ += claimed.count;
    return claimed;
  }
  // No chunk is handed out from now on.
  void close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }

 private:
  int chunks_;
  int next_ = 0;
  bool closed_ = false;
  std::mutex mutex_;
};

}  // namespace

int pairsPerChunk(int samples, long long pairCount, int workers) {
  const long long m = std::max(samples, 2);
  const long long byCost = std::max(1LL, termsPerChunk / (m * (m - 1) / 2));
  const long long bySpread = pairCount / (8LL * std::max(workers, 1));
  const long long fewEnough = pairCount / (INT_MAX / 2) + 1;
  return static_cast<int>(std::max({1LL, std::min(byCost, bySpread), fewEnough}));
}

DistributedPairScorer::DistributedPairScorer(MPI_Comm comm, std::ostream* report,
                                             std::chrono::seconds rankTimeout)
    : comm_(comm), report_(report), rankTimeout_(rankTimeout) {
  checkMpi(MPI_Comm_size(comm_, &ranks_), "asking the number of ranks");
}

void DistributedPairScorer::scorePairs(const MutualInformationPairs& pairs, Matrix& information,
                                       const PairScoringContext& context) {
  ++run_;
  if (ranks_ == 1) {
    pairs.scoreInto(0, pairs.pairCount(), information, context.threadCount, context.observer,
                    context.progress);
    return;
  }
  try {
    scoreAndServe(pairs, information, context);
  } catch (const MpiFailure&) {
    failed_ = true;
    throw;
  }
}

void DistributedPairScorer::scoreAndServe(const MutualInformationPairs& pairs, Matrix& information,
                                          const PairScoringContext& context) {
  const Clock::time_point start = Clock::now();
  const long long pairCount = pairs.pairCount();
  const int threads = std::max(1, context.threadCount);
  const int chunk = pairsPerChunk(pairs.sampleCount(), pairCount, ranks_ * threads);
  const int chunks = static_cast<int>((pairCount + chunk - 1) / chunk);
  // The pairs of chunks first .. first + count - 1: where they start and how many they are.
  const auto pairsOf = [&](int first, int count) {
    const long long begin = static_cast<long long>(first) * chunk;
    return std::pair{begin, std::min(static_cast<long long>(count) * chunk, pairCount - begin)};
  };

  QueueTraffic traffic;
  const WaitLimit wait{rankTimeout_, 0};
  broadcastCommand({Command::Pairs, chunk}, comm_, wait);
  Matrix expression = pairs.expression();
  traffic.bytesSent +=
      static_cast<std::size_t>(ranks_ - 1) * broadcastExpression(expression, comm_, wait);
  expression.release();

  ChunkQueue queue(chunks);
  std::exception_ptr threadError;
  std::mutex errorMutex;
  auto scoreLocally = [&] {
    try {
      for (;;) {
        const ChunkQueue::Claim claimed = queue.claim(1, context.observer);
        if (claimed.count == 0) return;
        const auto [first, count] = pairsOf(claimed.first, claimed.count);
        pairs.scoreInto(first, count, information, 1, context.observer, context.progress);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(errorMutex);
      if (!threadError) threadError = std::current_exception();
    }
  };

  long long scoredElsewhere = 0;
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back(scoreLocally);
    // Each request carries the entries of the rank's last grant and asks for more chunks.
    const RequestAnswer answer = [&](int rank, std::span<const double> request) {
      const int wanted = static_cast<int>(request[0]);
      const int returned = static_cast<int>(request[2]);
      if (returned > 0) {
        const auto [first, count] = pairsOf(static_cast<int>(request[3]), returned);
        const std::span<const double> entries = request.subspan(requestHeaderSize + 1);
        if (static_cast<long long>(entries.size()) != count) {
          throw MpiFailure("rank " + std::to_string(rank) + " sent " +
                           std::to_string(entries.size()) + " co-expression scores for " +
                           std::to_string(count) + " pairs; the job ends and no result file "
                           "is replaced");
        }
        pairs.store(first, entries, information);
        if (context.progress != nullptr) context.progress->scored(count);
        scoredElsewhere += count;
      }
      const ChunkQueue::Claim claimed = queue.claim(wanted, context.observer);
      return std::vector<int>{claimed.count, claimed.first};
    };
    try {
      serveWorkQueue(comm_, ranks_, rankTimeout_, "while the co-expression pairs were scored",
                     answer, traffic);
    } catch (...) {
      queue.close();  // rank 0's threads end within their chunk
      throw;
    }
  }  // rank 0's threads join here
  if (threadError) std::rethrow_exception(threadError);

  if (report_ != nullptr) {
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (run_ > 1) *report_ << "run " << run_ << ", ";
    *report_ << "co-expression: " << pairCount << " pairs on " << ranks_ << " ranks in "
             << std::fixed << std::setprecision(3) << wall << " s, " << traffic.bytesSent
             << " bytes sent, " << traffic.bytesReceived << " bytes received, " << scoredElsewhere
             << " scored by the other ranks" << std::endl;
    report_->unsetf(std::ios::fixed);
  }
}

}  // namespace kintrace::mpi
