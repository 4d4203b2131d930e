#pragma once

#include <span>

#include "engine/joint_state.h"
#include "engine/joint_programme.h"
#include "numeric/numerical_warnings.h"

namespace kintrace {

class RunObserver;
struct RunContext;

// One row programme of a pass: dataset k (Z_k >= 1), row i, and what solving it reported.
struct PassProgramme {
  int k = 0;
  int i = 0;
  RowProgrammeResult result;
};

// Solves the programmes of one pass for refineDatasetNetworks. The pass itself (its records, its
// statistics and the update of J) stays with refineDatasetNetworks; a solver only decides where
// and in which order the programmes run, so any solver must give the same results as
// solveProgrammesOnThreads.
//
// solvePass receives every programme of the pass in log order (dataset, then row). For each it
// must leave in run.nullSpaceCoefficients[k - 1] the row i that solveRowProgramme writes and in
// programme.result what solveRowProgramme returns, for the J and Jc that `run` holds when the call
// starts (the pass changes neither). When context.observer asks the run to stop, a solver may skip
// the programmes not yet started. A solver that cannot finish the pass (a lost peer, say) throws
// an exception derived from std::exception; the run then fails without replacing any result file.
class PassSolver {
 public:
  virtual ~PassSolver() = default;
  virtual void solvePass(JointState& run, std::span<PassProgramme> programmes,
                         RunContext& context) = 0;
};

// Estimated relative cost of the programme of dataset k, row i: (n + 1)^2 for its n structural
// variables, the size of a tableau row times the pivots it tends to need. Any unit.
double rowProgrammeCostEstimate(const JointState& run, int k, int i);

// The default way of solving a pass: the programmes on `threadCount` threads of this process
// (0 or less: one per hardware thread), the costliest first, each worker with its own workspace.
// Warnings go to `warnings` one at a time (may be null); each solved programme is reported to
// `observer` (may be null) with onProgrammeSolved, serialised and in increasing count; once the
// observer asks the run to stop, the programmes not yet started are skipped.
void solveProgrammesOnThreads(JointState& run, std::span<PassProgramme> programmes,
                              int threadCount, NumericalWarningSink* warnings,
                              RunObserver* observer);

}  // namespace kintrace
