#pragma once

#include <mpi.h>

#include <chrono>

#include "bounded_wait.h"

namespace kintrace::mpi {

// A serving rank (rank > 0) for a whole run: waits for rank 0's commands, scores its share of the
// co-expression pairs of each run (pair_worker.h), keeps its own copy of what the programmes read,
// and during each pass asks rank 0 for up to `threadCount` programmes
// at a time, solves them on that many threads and sends back every row with its return code,
// objective and outcome. Returns when rank 0 says the run is over. Throws MpiFailure when an MPI
// call fails, or when rank 0 sends nothing for wait.limit (for the first command, for
// wait.limit + firstCommandAllowance: rank 0 may wait for another run's lock before it starts).
// The caller gives a limit above rank 0's own, so that rank 0 names a stopped rank before the
// others give up on rank 0. With a signal other than 0 in dieAfterFirstGrant, the rank raises
// that signal once it has scored or solved its first grant (of pairs or of programmes) and before
// it answers or, if it was given neither pairs nor a programme in its first pass, once it has the
// next pass's networks and before it asks for work (how the tests make a rank die mid-run; runs of
// one pass and no pair for this rank end before that).
void servePasses(MPI_Comm comm, const WaitLimit& wait, std::chrono::seconds firstCommandAllowance,
                 int threadCount, int dieAfterFirstGrant);

}  // namespace kintrace::mpi
