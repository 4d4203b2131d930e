#pragma once

#include <memory>
#include <span>
#include <stdexcept>

#include "engine/joint_state.h"
#include "numeric/numerical_warnings.h"

namespace kintrace {

class RunObserver;
struct RowProgrammeWorkspace;

// How a programme's row was settled.
enum class RowProgrammeOutcome {
  Solved,      // the tableau solver's optimum passed the solution check
  Resolved,    // the tableau solver failed or its solution failed the check; GLPK's optimum is used
  KeptNoFeasiblePoint,  // no feasible point was found: the row keeps its value (Y row zero)
  KeptSolverFault,  // GLPK stopped on a fault, or the programme's numbers are beyond its scaling:
                    // the row keeps its value (Y row zero), as for KeptNoFeasiblePoint
};

// What one programme reports: the return code and objective written to the run log and how the
// row was settled. For Solved, the tableau solver's code and a(1, 1); for Resolved, 0 and GLPK's
// optimum (minus the smallest sum of |u_s|); for KeptNoFeasiblePoint and KeptSolverFault, -1 and the tableau's a(1, 1).
struct RowProgrammeResult {
  int returnCode = 0;
  double objective = 0.0;
  RowProgrammeOutcome outcome = RowProgrammeOutcome::Solved;
};

// What a pass solver may use besides the programmes: how many threads of this process, where
// numerical warnings go and who is told of each solved programme and may ask the run to stop
// (either may be null).
struct PassContext {
  int threadCount = 1;
  NumericalWarningSink* warnings = nullptr;
  RunObserver* observer = nullptr;
};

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
// must leave in state.programmeRows(k) the row i that solveRowProgramme writes and in
// programme.result what solveRowProgramme returns, for the J and Jc that `state` holds when the
// call starts (in the tableau form the pass changes neither; in the row-space form the programme
// of (k, i) reads no row of J_k but row i, which it replaces). When context.observer asks the run to stop, a solver may
// skip the programmes not yet started. A solver that cannot finish the pass (a lost peer, say) throws
// PassSolverFailure, whose message says why (any other std::exception counts as an unexpected
// error); the run then fails without replacing any result file.
//
// One solver may serve several runs one after another (the leave-one-out runs of a stability
// check follow the main run): beginRun is called before the first pass of each, and the state's
// counts, V, prior links and co-expression matrix may differ from the previous run's from then on.
class PassSolverFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PassSolver {
 public:
  virtual ~PassSolver() = default;
  virtual void beginRun() {}
  virtual void solvePass(JointState& state, std::span<PassProgramme> programmes,
                         const PassContext& context) = 0;
};

// Solves row programmes one after another on one thread, keeping its scratch storage from one
// programme to the next. One object per thread.
class RowProgrammeSolver {
 public:
  RowProgrammeSolver();
  ~RowProgrammeSolver();
  RowProgrammeSolver(const RowProgrammeSolver&) = delete;
  RowProgrammeSolver& operator=(const RowProgrammeSolver&) = delete;

  // Solves the programme of dataset k (Z_k >= 1), row i of `state`: writes row i of
  // state.programmeRows(k) and returns what the programme reports, as the default
  // solver does (joint_programme.h describes the programme). Warnings go to `warnings` (may be
  // null). Programmes of distinct (k, i) may be solved at once by different objects.
  RowProgrammeResult solve(JointState& state, int k, int i, NumericalWarningSink* warnings);

 private:
  std::unique_ptr<RowProgrammeWorkspace> workspace_;
};

// Estimated relative cost of the programme of dataset k, row i: in the tableau form (n + 1)^2 for
// its n structural variables, the size of a tableau row times the pivots it tends to need; in the
// row-space form (2 F + 1) (r_k + 2)^2 for its F free links and r_k equalities, the size of the
// tableau times the pivots. Any unit, the same within one run.
double rowProgrammeCostEstimate(const JointState& state, int k, int i);

// Scratch storage of the workers of solveProgrammesOnThreads, kept from one call to the next.
// Each worker's storage is then allocated by the first thread that works as that worker and grows
// only when a programme needs more. Storage freed at the end of a pass and taken again by another
// worker would put small, busy buffers of two workers on the same cache lines. Serves one call at
// a time.
class ProgrammeWorkspaces {
 public:
  ProgrammeWorkspaces();
  ~ProgrammeWorkspaces();
  ProgrammeWorkspaces(const ProgrammeWorkspaces&) = delete;
  ProgrammeWorkspaces& operator=(const ProgrammeWorkspaces&) = delete;

  // Makes workspaces 0..workerCount-1 exist (keeps those that do).
  void ensure(int workerCount);
  // Worker `worker`'s workspace; worker < the largest count given to ensure.
  RowProgrammeWorkspace& of(int worker);

 private:
  struct Slots;
  std::unique_ptr<Slots> slots_;
};

// The default way of solving a pass: the programmes on `threadCount` threads of this process
// (0 or less: one per hardware thread), the costliest first, each worker with its own workspace
// from `workspaces`. Warnings go to `warnings` one at a time (may be null); each solved programme
// is reported to `observer` (may be null) with onProgrammeSolved, serialised and in increasing
// count; once the observer asks the run to stop, the programmes not yet started are skipped.
void solveProgrammesOnThreads(JointState& state, std::span<PassProgramme> programmes,
                              int threadCount, NumericalWarningSink* warnings,
                              RunObserver* observer, ProgrammeWorkspaces& workspaces);

// The same with workspaces of this call only.
void solveProgrammesOnThreads(JointState& state, std::span<PassProgramme> programmes,
                              int threadCount, NumericalWarningSink* warnings,
                              RunObserver* observer);

}  // namespace kintrace
