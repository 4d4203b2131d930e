#pragma once

#include <mpi.h>

#include <chrono>
#include <ostream>

#include "engine/pair_scorer.h"

namespace kintrace::mpi {

// Rank 0's side of a co-expression stage spread over the ranks of `comm`: sends the expression
// table to the serving ranks (each computes the marginal kernel sums itself), then scores pairs on
// its own threads while it serves the other ranks' requests from one queue of chunks of pairs, and
// writes every entry into the matrix as the engine's own threads would. Progress counts the pairs
// of every rank as their entries arrive; once the run is asked to stop, no chunk is handed out, so
// every rank ends the stage within the chunk it is scoring. On one rank, the pairs are scored on
// this process's threads alone.
//
// MPI failures throw MpiFailure (and set failed()), so the run ends without replacing any file; a
// rank that sends nothing for `rankTimeout` while rank 0 waits on it fails the stage naming the
// rank. With a `report` stream, one line per stage gives the pair count, the wall time, the bytes
// rank 0 sent (the broadcast counted once per receiving rank) and received, and how many pairs the
// other ranks scored. One object serves every run of the job in turn (the leave-one-out runs).
class DistributedPairScorer final : public PairScorer {
 public:
  DistributedPairScorer(MPI_Comm comm, std::ostream* report, std::chrono::seconds rankTimeout);

  void scorePairs(const MutualInformationPairs& pairs, Matrix& information,
                  const PairScoringContext& context) override;

  // Whether an MPI call failed: the serving ranks may then be waiting for a message that never
  // comes, so the job has to be aborted rather than finished.
  bool failed() const { return failed_; }

 private:
  void scoreAndServe(const MutualInformationPairs& pairs, Matrix& information,
                     const PairScoringContext& context);

  MPI_Comm comm_;
  int ranks_ = 1;
  std::ostream* report_;
  std::chrono::seconds rankTimeout_;
  bool failed_ = false;
  int run_ = 0;  // stages served; the report names the run from the second on
};

// The pairs of one chunk of the pair queue for pairCount pairs of `samples` samples spread over
// `workers` threads in all: about two million kernel terms (milliseconds of work, so that a stop
// request or a lost rank is seen soon), and at least eight chunks per worker so that they finish
// close together; at least one pair, and few enough chunks to count in an int.
int pairsPerChunk(int samples, long long pairCount, int workers);

}  // namespace kintrace::mpi
