#pragma once

#include <vector>

#include "engine/joint_state.h"
#include "engine/pass_solver.h"
#include "engine/run_context.h"
#include "numeric/numerical_warnings.h"
#include "numeric/simplx.h"

namespace kintrace {

// The equality of column j in the programme of dataset k, row i:
//   sum over t <= Z_k of V_k(j, t) y_t - (freeLink > 0 ? u_freeLink : 0) = rhs,
// rhs being -J_k(i, j) for a link ruled out (co-expression 0.0), prior(i, j) - J_k(i, j) for a
// link fixed by the data file, Jc(i, j) - J_k(i, j) for a free link. freeLink counts the free
// links of the row from 1 in column order (0: not free).
struct RowConstraint {
  double rhs = 0.0;
  int freeLink = 0;
};

// The equalities of the row-space programme of dataset k, row i (row_space_programme.h):
// `freeColumns` holds the column j_s of free link s = 1..F at [s - 1] and `rhs` holds b_l for
// l = 1..r_k at [l - 1].
struct RowSpaceProgramme {
  std::vector<int> freeColumns;
  std::vector<double> rhs;
};

// Scratch storage of one worker, reused from one row programme to the next so that a pass
// allocates only while the storage grows.
struct RowProgrammeWorkspace {
  Tableau tableau;
  SimplexWorkspace simplex;
  std::vector<int> basicList;
  std::vector<int> nonBasicList;
  std::vector<int> rowOfBasicVariable;  // per variable: its constraint row, 0 when non-basic
  std::vector<RowConstraint> constraints;
  std::vector<double> structuralValues;  // value of each structural variable of the basis
  RowSpaceProgramme rowSpace;             // the row-space form's equalities
};

// Fills `constraints` (resized to N) with the equalities of the programme of dataset k, row i.
void describeRowConstraints(const JointState& state, int k, int i,
                            std::vector<RowConstraint>& constraints);

// Free links of row i: co-expression not 0.0 and no prior value (the row-space form's variables
// come in a pair per free link).
int freeLinkCount(const JointState& state, int i);

// Number of structural variables of the programme of dataset k, row i:
// 2 Z_k + 2 (N - c_i), c_i being the gene columns j <= G of row i with a non-zero prior link.
int rowProgrammeVariableCount(const JointState& state, int k, int i);

// Fills `tableau` ((N + 2) x (n + 1), n from rowProgrammeVariableCount) with the programme of
// dataset k, row i: minimise the sum of |u_s| over the free links of the row, subject to the
// equalities of describeRowConstraints, each stored with a non-negative constant (a row whose
// right-hand side is negative is stored negated as a whole). Reads state.datasetNetworks,
// state.consensusNetwork, state.rightSingularVectors, state.nullSpaceDims, state.priorLinks and
// state.coexpressionMatrix. Returns n.
int buildRowProgramme(const JointState& state, int k, int i, Tableau& tableau);

// Solves the programme of dataset k (Z_k >= 1), row i in the run's form (state.form): in the
// tableau form as below, in the row-space form with solveRowSpaceProgramme
// (row_space_programme.h).
//
// Tableau form: builds and solves the programme with simplx, reads the basis back
// and checks the solution against the programme's own data (row_solution_check.h). A programme
// that ends with a code other than 0, or whose solution fails the check, is solved again with
// GLPK: its optimum is used when GLPK finds one; when no feasible point is found the row does not
// move. Writes row i of state.passRows[k - 1] (y_t for t <= Z_k, 0 beyond; all 0 for a
// kept row) and nothing else of `state`, so programmes of distinct (k, i) may run at once.
RowProgrammeResult solveRowProgramme(JointState& state, int k, int i,
                                     RowProgrammeWorkspace& workspace,
                                     NumericalWarningSink* warnings);

// How many programmes of a pass were re-solved, how many rows were kept for want of a feasible
// point, and how many of those because GLPK could not work on the programme (KeptSolverFault).
struct PassStatistics {
  int resolvedProgrammes = 0;
  int keptRows = 0;
  int faultedProgrammes = 0;
};

// One pass: solves the programme of every row of every dataset with Z_k >= 1 (each sees J and Jc
// as they were before the pass) through context.passSolver, or on context.threadCount threads of
// this process when it is null (solveProgrammesOnThreads, pass_solver.h), writes one
// "Return values of the LP solver" record per programme in the order dataset, then row, and then,
// in the tableau form, adds Y_k * V_k^T to every J_k (the row-space form's programmes have written
// their rows into J already). The result is the same for any thread count and solver. Reports each
// solved programme to context.observer (onProgrammeSolved, from the worker that solved it). When the
// observer asks the run to stop, the programmes not yet started are skipped and the pass returns
// without a record; the tableau form leaves J unchanged (rows of Y may have changed), the
// row-space form the rows solved before the stop moved (a stopped run reports no network).
// Returns the pass's re-solve figures (zero for a stopped pass).
PassStatistics refineDatasetNetworks(JointState& state, RunContext& context);

}  // namespace kintrace
