#pragma once

// The row programme written in the row's own links (the row-space form, solver_choice.h). The
// family of row i of dataset k is every x with W^T x = W^T J_k(i, .), W being the N x r_k
// row-space columns of V_k that state.rightSingularVectors[k - 1] holds in this form. With the
// ruled-out links at 0, the fixed links at their prior value and each free link s (column j_s) at
// Jc(i, j_s) + u_s, that is r_k equalities in the u_s:
//   sum over s of W(j_s, l) u_s = b_l,  b_l = sum over j of W(j, l) (J_k(i, j) - target_j),
// target_j being 0, prior(i, j) or Jc(i, j) (describeRowConstraints gives -(J_k(i, j) - target_j)
// as a column's rhs), and the programme minimises the sum of |u_s|: the same optimum as the
// tableau form's, in r_k + 2 rows and 2 F + 1 columns (F free links) instead of N + 2 and
// 2 Z_k + 2 (N - c_i) + 1. Private to the engine library.

#include <span>
#include <vector>

#include "engine/joint_programme.h"
#include "engine/joint_state.h"

namespace kintrace {

// Fills `programme` for dataset k, row i from the column equalities `constraints` of
// describeRowConstraints (their rhs and free-link numbers) and the row-space columns of V_k.
// b_l is summed over j = 1..N in increasing j.
void describeRowSpaceProgramme(const JointState& state, int k,
                               std::span<const RowConstraint> constraints,
                               RowSpaceProgramme& programme);

// Fills `tableau` ((r_k + 2) x (2 F + 1)) with `programme` in the tableau solver's layout: u+_s
// and u-_s are variables 2s - 1 and 2s, each costs 1, constraint entries are stored negated and a
// row whose b_l is negative is stored negated as a whole. Returns 2 F, the structural variables.
int buildRowSpaceTableau(const JointState& state, int k, const RowSpaceProgramme& programme,
                         Tableau& tableau);

// Solves the row-space programme of dataset k (Z_k >= 1), row i with simplx and checks the
// solution against the programme's own data (checkRowSpaceSolution); a code other than 0 or a
// failed check sends it to GLPK (resolveRowSpaceProgramme), and when no feasible point is found
// the row keeps its value. Writes the new row i into J_k itself (state.programmeRows(k)), once
// every read of the row is done: ruled-out links exactly 0.0, fixed ones exactly their prior value
// and free ones Jc(i, j_s) + u+_s - u-_s (a kept row is left as it is). Reads no other row of J_k
// and writes nothing else of `state`, so programmes of distinct (k, i) may run at once and each
// still sees J and Jc as they were before the pass.
RowProgrammeResult solveRowSpaceProgramme(JointState& state, int k, int i,
                                          RowProgrammeWorkspace& workspace,
                                          NumericalWarningSink* warnings);

}  // namespace kintrace
