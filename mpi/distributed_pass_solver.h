#pragma once

#include <mpi.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/pass_solver.h"

namespace kintrace::mpi {

// Rank 0's side of a pass spread over the ranks of `comm`: sends the run's constants before the
// first pass and J and Jc before every pass, then solves the programmes on its own threads while
// it serves the other ranks' requests from one queue, the costliest programme first, and gathers
// every result into `run` as solveProgrammesOnThreads would leave it. One object serves one run.
// MPI failures throw MpiFailure (and set failed()), so the run ends without replacing any file.
// One object may serve several runs in turn (beginRun): each run's constants are sent before its
// first pass. With a `report` stream, one line per pass gives the programme count, the wall time,
// the bytes rank 0 sent (the run's constants counted in its first pass; a broadcast counted once
// per receiving rank) and received, how many programmes the other ranks solved, the longest
// programme rank 0 solved and the time its threads spent solving, and the idle fraction: 1 - (sum over ranks of the time spent
// solving) / (ranks x wall time), rank 0's solving time being that of its threads divided by their
// count. A rank that sends nothing for `rankTimeout` while rank 0 waits on it (it holds a grant, or
// has not asked yet) fails the pass with MpiFailure naming the rank; so does a broadcast or a
// message that does not complete within `rankTimeout`.
class DistributedPassSolver final : public PassSolver {
 public:
  DistributedPassSolver(MPI_Comm comm, int threadCount, std::ostream* report,
                        std::chrono::seconds rankTimeout = defaultRankTimeout);

  // How long rank 0 waits for a rank that has stopped answering. A grant of a few programmes takes
  // seconds even at 250 genes, so five minutes of silence is a rank that no longer works.
  static constexpr std::chrono::seconds defaultRankTimeout{300};

  void beginRun() override;
  void solvePass(JointState& run, std::span<PassProgramme> programmes,
                 const PassContext& context) override;

  // Whether an MPI call failed: the serving ranks may then be waiting for a message that never
  // comes, so the job has to be aborted rather than finished.
  bool failed() const { return failed_; }

 private:
  using Clock = std::chrono::steady_clock;

  // While the pass's networks are broadcast: the ranks that have not yet asked for work, named
  // in a message (empty when every rank has asked or MPI cannot tell).
  std::string ranksWithoutARequest() const;
  void solveAndServe(JointState& run, std::span<PassProgramme> programmes,
                     const PassContext& context);

  MPI_Comm comm_;
  int ranks_ = 1;
  int threadCount_ = 1;
  std::ostream* report_;
  // The solvers of rank 0's threads, one per thread, each made by its thread at its first
  // programme and kept for the run, so that a pass allocates nothing once they have grown.
  std::vector<std::unique_ptr<RowProgrammeSolver>> solvers_;
  std::chrono::seconds rankTimeout_;
  bool constantsSent_ = false;
  bool failed_ = false;
  int run_ = 0;   // runs begun; the report names the run from the second on
  int pass_ = 0;  // passes of the current run
};

}  // namespace kintrace::mpi
