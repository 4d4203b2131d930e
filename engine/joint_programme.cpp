// The per-row linear programmes that move each dataset network inside its solution family
// towards the consensus.
#include "engine/joint_programme.h"

#include <cstddef>
#include <span>
#include <string>

#include "engine/null_space_moves.h"
#include "engine/pass_solver.h"
#include "engine/run_observer.h"
#include "engine/row_programme_resolve.h"
#include "engine/row_solution_check.h"
#include "engine/row_space_programme.h"

namespace kintrace {

namespace {

std::size_t slice(int k) { return static_cast<std::size_t>(k - 1); }

}  // namespace

int rowProgrammeVariableCount(const JointState& state, int k, int i) {
  int fixedGeneLinks = 0;  // c_i: input columns are not counted even when they hold a prior value
  for (int j = 1; j <= state.geneCount; ++j) {
    if (state.priorLinks(i, j) != 0.0) {
      ++fixedGeneLinks;
    }
  }
  return 2 * state.nullSpaceDims[slice(k)] + 2 * (state.variableCount - fixedGeneLinks);
}

int freeLinkCount(const JointState& state, int i) {
  int free = 0;
  for (int j = 1; j <= state.variableCount; ++j) {
    if (state.coexpressionMatrix(i, j) != 0.0 && state.priorLinks(i, j) == 0.0) ++free;
  }
  return free;
}

void describeRowConstraints(const JointState& state, int k, int i,
                            std::vector<RowConstraint>& constraints) {
  const int n = state.variableCount;
  const Matrix& network = state.datasetNetworks[slice(k)];
  constraints.resize(static_cast<std::size_t>(n));
  int freeLink = 0;
  for (int j = 1; j <= n; ++j) {
    RowConstraint& constraint = constraints[static_cast<std::size_t>(j - 1)];
    constraint.freeLink = 0;
    if (state.coexpressionMatrix(i, j) == 0.0) {
      constraint.rhs = -network(i, j);  // ruled out: the new link is zero
    } else if (state.priorLinks(i, j) != 0.0) {
      constraint.rhs = state.priorLinks(i, j) - network(i, j);  // fixed by the data file
    } else {
      constraint.freeLink = ++freeLink;
      constraint.rhs = state.consensusNetwork(i, j) - network(i, j);  // free: near the consensus
    }
  }
}

namespace {

void fillTableau(const JointState& state, int k, std::span<const RowConstraint> constraints,
                 int variables, Tableau& tableau) {
  const int n = state.variableCount;
  const int z = state.nullSpaceDims[slice(k)];
  const Matrix& v = state.rightSingularVectors[slice(k)];
  tableau.reset(n + 2, variables + 1);

  // Objective: maximise -(sum of all u+ and u-), i.e. minimise the sum of |u_s|.
  for (int column = 2 * z + 2; column <= variables + 1; ++column) {
    tableau.at(1, column) = -1.0;
  }

  // Constraint entries are stored negated; a row with a negative right-hand side is stored
  // negated as a whole so that the constants column stays non-negative. The entries are written
  // column by column, as the tableau and V hold them.
  double* const constants = tableau.column(1);
  for (int j = 1; j <= n; ++j) {
    const RowConstraint& constraint = constraints[static_cast<std::size_t>(j - 1)];
    const double sign = constraint.rhs >= 0.0 ? 1.0 : -1.0;
    constants[j] = sign * constraint.rhs;
    if (constraint.freeLink > 0) {
      tableau.at(j + 1, 2 * z + 2 * constraint.freeLink) = sign;
      tableau.at(j + 1, 2 * z + 2 * constraint.freeLink + 1) = -sign;
    }
  }
  for (int t = 1; t <= z; ++t) {
    double* const plus = tableau.column(2 * t);
    double* const minus = tableau.column(2 * t + 1);
    for (int j = 1; j <= n; ++j) {
      const double sign =
          constraints[static_cast<std::size_t>(j - 1)].rhs >= 0.0 ? 1.0 : -1.0;
      plus[j] = -sign * v(j, t);
      minus[j] = sign * v(j, t);
    }
  }
}

}  // namespace

int buildRowProgramme(const JointState& state, int k, int i, Tableau& tableau) {
  std::vector<RowConstraint> constraints;
  describeRowConstraints(state, k, i, constraints);
  const int variables = rowProgrammeVariableCount(state, k, i);
  fillTableau(state, k, constraints, variables, tableau);
  return variables;
}

RowProgrammeResult solveRowProgramme(JointState& state, int k, int i,
                                     RowProgrammeWorkspace& workspace,
                                     NumericalWarningSink* warnings) {
  if (state.form == ProgrammeForm::rowSpace) {
    return solveRowSpaceProgramme(state, k, i, workspace, warnings);
  }
  const int n = state.variableCount;
  const int z = state.nullSpaceDims[slice(k)];
  describeRowConstraints(state, k, i, workspace.constraints);
  const int variables = rowProgrammeVariableCount(state, k, i);
  fillTableau(state, k, workspace.constraints, variables, workspace.tableau);
  workspace.basicList.assign(static_cast<std::size_t>(n), 0);
  workspace.nonBasicList.assign(static_cast<std::size_t>(variables), 0);

  RowProgrammeResult result;
  // The solution is read from the constants column alone.
  workspace.simplex.finalTableau = FinalTableau::constantsOnly;
  SimplexOutcome solved = SimplexOutcome::optimal;
  simplx(workspace.tableau, n, variables, 0, 0, n, solved, workspace.nonBasicList,
         workspace.basicList, workspace.simplex, warnings);
  result.returnCode = simplexReturnCode(solved);
  result.objective = workspace.tableau.at(1, 1);

  // Value of a variable: the constant of the first constraint row that lists it as basic, 0 when
  // no row does.
  workspace.rowOfBasicVariable.assign(static_cast<std::size_t>(variables + n) + 1, 0);
  for (int row = n; row >= 1; --row) {
    const int variable = workspace.basicList[static_cast<std::size_t>(row - 1)];
    if (variable >= 1 && variable <= variables + n) {
      workspace.rowOfBasicVariable[static_cast<std::size_t>(variable)] = row;
    }
  }
  workspace.structuralValues.resize(static_cast<std::size_t>(variables));
  for (int variable = 1; variable <= variables; ++variable) {
    const int row = workspace.rowOfBasicVariable[static_cast<std::size_t>(variable)];
    workspace.structuralValues[static_cast<std::size_t>(variable - 1)] =
        row == 0 ? 0.0 : workspace.tableau.at(row + 1, 1);
  }

  if (solved != SimplexOutcome::optimal ||
      checkRowSolution(state, k, workspace.constraints, workspace.structuralValues,
                       result.objective) != RowSolutionFault::None) {
    const RowResolveResult resolved =
        resolveRowProgramme(state, k, i, workspace.constraints, workspace.structuralValues);
    if (!settleByResolve(resolved, result)) {
      workspace.structuralValues.assign(static_cast<std::size_t>(variables), 0.0);
    }
  }

  const auto value = [&](int variable) {
    return workspace.structuralValues[static_cast<std::size_t>(variable - 1)];
  };
  Matrix& coefficients = state.passRows[slice(k)];
  for (int t = 1; t <= n; ++t) {
    coefficients(i, t) = t > z ? 0.0 : value(2 * t - 1) - value(2 * t);
  }
  return result;
}

PassStatistics refineDatasetNetworks(JointState& state, RunContext& context) {
  const int datasets = state.datasetCount;
  const int n = state.variableCount;

  // Programmes of the pass, in log order: dataset k, then row i; datasets without a null space
  // have none.
  std::vector<PassProgramme> programmes;
  for (int k = 1; k <= datasets; ++k) {
    if (state.nullSpaceDims[slice(k)] <= 0) {
      continue;
    }
    for (int i = 1; i <= n; ++i) {
      programmes.push_back({k, i, {}});
    }
  }

  if (context.passSolver != nullptr) {
    context.passSolver->solvePass(state, programmes,
                                  {.threadCount = context.threadCount,
                                   .warnings = context.warnings,
                                   .observer = context.observer});
  } else if (context.programmeWorkspaces != nullptr) {
    solveProgrammesOnThreads(state, programmes, context.threadCount, context.warnings,
                             context.observer, *context.programmeWorkspaces);
  } else {
    solveProgrammesOnThreads(state, programmes, context.threadCount, context.warnings,
                             context.observer);
  }
  // A pass that saw the request to stop changes neither the log nor the networks.
  if (cancelRequested(context.observer)) return {};

  PassStatistics statistics;
  for (const PassProgramme& programme : programmes) {
    context.log.logSolverResult(programme.result.returnCode, programme.result.objective);
    if (programme.result.outcome == RowProgrammeOutcome::Resolved) {
      ++statistics.resolvedProgrammes;
    } else if (programme.result.outcome == RowProgrammeOutcome::KeptNoFeasiblePoint) {
      ++statistics.resolvedProgrammes;
      ++statistics.keptRows;
    } else if (programme.result.outcome == RowProgrammeOutcome::KeptSolverFault) {
      ++statistics.resolvedProgrammes;
      ++statistics.keptRows;
      ++statistics.faultedProgrammes;
    }
  }
  if (statistics.faultedProgrammes > 0 && context.warnings != nullptr) {
    context.warnings->warn(std::to_string(statistics.faultedProgrammes) +
                           " row programmes of this pass could not be solved again (GLPK stopped "
                           "on a fault, or their numbers are beyond its scaling); their rows were "
                           "kept as they were");
  }

  const std::size_t count = static_cast<std::size_t>(datasets);
  // The row-space form's programmes wrote their new rows into J themselves.
  if (state.form == ProgrammeForm::rowSpace) return statistics;
  // J_k += Y_k V_k^T for every dataset; datasets without a programme add sums of zeros.
  addNullSpaceMoves(std::span<Matrix>(state.datasetNetworks).first(count),
                    std::span<const Matrix>(state.passRows).first(count),
                    std::span<const Matrix>(state.rightSingularVectors).first(count),
                    context.threadCount);
  return statistics;
}

}  // namespace kintrace
