// A serving rank in a co-expression stage: its copy of the expression table, its share of pairs.
#include "pair_worker.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <vector>

#include "engine/pair_scorer.h"
#include "pass_messages.h"
#include "work_queue.h"

namespace kintrace::mpi {

// Each turn of the loop sends the results of the last grant and takes the next grant in one
// exchange, so the final results travel with the request that is answered by an empty grant.
bool servePairs(MPI_Comm comm, const WaitLimit& wait, int threadCount, int pairsPerChunk,
                int dieAfterFirstGrant) {
  Matrix expression;
  broadcastExpression(expression, comm, wait);
  const MutualInformationPairs pairs(expression, threadCount);
  expression.release();
  const long long pairCount = pairs.pairCount();
  double busySeconds = 0.0;
  int firstChunk = 0;
  int chunkCount = 0;
  std::vector<double> entries;
  std::vector<double> request;
  std::vector<int> grant(2);
  bool given = false;
  for (;;) {
    request.assign({static_cast<double>(threadCount), busySeconds,
                    static_cast<double>(chunkCount)});
    // The count is zero only before the first grant, so the first request is just the three header
    // numbers.
    if (chunkCount > 0) {
      request.push_back(firstChunk);
      request.insert(request.end(), entries.begin(), entries.end());
    }
    askForWork(comm, wait, request, grant);
    chunkCount = grant[0];
    if (chunkCount == 0) return given;
    given = true;
    firstChunk = grant[1];
    const long long first = static_cast<long long>(firstChunk) * pairsPerChunk;
    // Cuts the grant off at the last pair: with 950 pairs in chunks of 100, a grant of 2 chunks
    // from chunk 8 starts at pair 800 and covers min(200, 150) = 150 pairs.
    const long long count =
        std::min(static_cast<long long>(chunkCount) * pairsPerChunk, pairCount - first);
    entries.assign(static_cast<std::size_t>(count), 0.0);
    const auto began = std::chrono::steady_clock::now();
    pairs.score(first, entries, threadCount, nullptr, nullptr);
    busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (dieAfterFirstGrant != 0) std::raise(dieAfterFirstGrant);
  }
}

}  // namespace kintrace::mpi
