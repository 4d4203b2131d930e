#pragma once

#include <mpi.h>

#include "bounded_wait.h"

namespace kintrace::mpi {

// A serving rank's side of one co-expression stage, after rank 0's Pairs command: receives the
// expression table, computes the marginal kernel sums, then asks rank 0 for up to `threadCount`
// chunks of `pairsPerChunk` pairs at a time, scores them on that many threads and sends the
// entries back, until rank 0 grants none. Returns whether the rank was given any chunk. Throws
// MpiFailure when an MPI call fails or rank 0 sends nothing for wait.limit. With a signal other
// than 0 in dieAfterFirstGrant, the rank raises it once it has scored its first grant and before
// it answers (how the tests make a rank die in this stage).
bool servePairs(MPI_Comm comm, const WaitLimit& wait, int threadCount, int pairsPerChunk,
                int dieAfterFirstGrant);

}  // namespace kintrace::mpi
