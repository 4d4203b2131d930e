// The default solving of a pass: the row programmes on the threads of this process.
#include "engine/pass_solver.h"

#include <cstddef>
#include <vector>

#include "engine/joint_programme.h"
#include "engine/pass_reports.h"
#include "engine/run_observer.h"
#include "engine/parallel_for.h"

namespace kintrace {

RowProgrammeSolver::RowProgrammeSolver() : workspace_(std::make_unique<RowProgrammeWorkspace>()) {}

RowProgrammeSolver::~RowProgrammeSolver() = default;

RowProgrammeResult RowProgrammeSolver::solve(JointState& state, int k, int i,
                                             NumericalWarningSink* warnings) {
  return solveRowProgramme(state, k, i, *workspace_, warnings);
}

struct ProgrammeWorkspaces::Slots {
  // One workspace per worker, each on cache lines of its own.
  std::vector<WorkerSlot<RowProgrammeWorkspace>> workers;
};

ProgrammeWorkspaces::ProgrammeWorkspaces() : slots_(std::make_unique<Slots>()) {}

ProgrammeWorkspaces::~ProgrammeWorkspaces() = default;

void ProgrammeWorkspaces::ensure(int workerCount) {
  if (static_cast<int>(slots_->workers.size()) < workerCount) {
    slots_->workers.resize(static_cast<std::size_t>(workerCount));
  }
}

RowProgrammeWorkspace& ProgrammeWorkspaces::of(int worker) {
  return slots_->workers[static_cast<std::size_t>(worker)].value;
}

double rowProgrammeCostEstimate(const JointState& state, int k, int i) {
  if (state.form == ProgrammeForm::rowSpace) {
    // (r_k + 2) rows of 2 F + 1 columns, about r_k exchange steps.
    const double rows = state.rightSingularVectors[static_cast<std::size_t>(k - 1)].columns() + 2.0;
    return (2.0 * freeLinkCount(state, i) + 1.0) * rows * rows;
  }
  const double columns = rowProgrammeVariableCount(state, k, i) + 1.0;
  return columns * columns;
}

void solveProgrammesOnThreads(JointState& state, std::span<PassProgramme> programmes,
                              int threadCount, NumericalWarningSink* warnings,
                              RunObserver* observer, ProgrammeWorkspaces& workspaces) {
  const int count = static_cast<int>(programmes.size());
  const int workers = workerCountFor(threadCount, count);
  workspaces.ensure(workers);
  // The costliest programmes (the most columns) are handed out first, so that no worker is left
  // with a long one at the end of the pass.
  const std::vector<int> order = costliestFirst(count, [&](int item) {
    const PassProgramme& p = programmes[static_cast<std::size_t>(item)];
    return rowProgrammeCostEstimate(state, p.k, p.i);
  });
  SerialisedWarningSink serialised(warnings);
  NumericalWarningSink* sink = warnings == nullptr ? nullptr : &serialised;
  SolvedProgrammeCounter progress(observer, count);
  parallelForInOrder(count, workers, &order, [&](int worker, int item) {
    // Once the run is asked to stop, the programmes not yet started are skipped.
    if (cancelRequested(observer)) return;
    PassProgramme& programme = programmes[static_cast<std::size_t>(item)];
    programme.result = solveRowProgramme(state, programme.k, programme.i,
                                         workspaces.of(worker), sink);
    progress.solved(1);
  });
}

void solveProgrammesOnThreads(JointState& state, std::span<PassProgramme> programmes,
                              int threadCount, NumericalWarningSink* warnings,
                              RunObserver* observer) {
  ProgrammeWorkspaces workspaces;
  solveProgrammesOnThreads(state, programmes, threadCount, warnings, observer, workspaces);
}

}  // namespace kintrace
