#pragma once

// The check every row programme's solution passes before the row moves: the solution is tested
// against the programme's own data (the network, the null space and the right-hand sides), not
// against the solver's final tableau, so a basis that drifted away from the programme is caught.
// Private to the engine library.

#include <span>

#include "engine/joint_state.h"
#include "engine/joint_programme.h"

namespace kintrace {

// Relative tolerance of every test of the check. A sound optimum of the tableau solver meets its
// equalities to about 1e-13 of the magnitudes involved after hundreds of pivots on the 100-gene
// data sets; a basis that lost the programme misses by many orders more. 1e-9 sits between the
// two with room on both sides, so rounding never sends a sound solution to the re-solve.
inline constexpr double rowSolutionTolerance = 1e-9;

// What the check found wrong first, or None.
enum class RowSolutionFault {
  None,
  ConstraintMissed,  // an equality misses its right-hand side by more than its tolerance
  NegativeValue,     // a structural value is below zero by more than its tolerance
  ObjectiveMismatch, // the optimum is positive, or differs from -(sum of u+ and u-)
};

// Checks the structural values `values` (n = values.size() entries in the solver's numbering:
// y+_t, y-_t at 2t - 1, 2t for t <= Z_k, then u+_s, u-_s at 2Z_k + 2s - 1, 2Z_k + 2s) and the
// reported optimum of the programme of dataset k, row i whose equalities are `constraints`:
//  - equality j holds within rowSolutionTolerance times (1 + its magnitude), the magnitude being
//    |rhs_j| + the sum over t of |V_k(j, t)| |y_t| + |u_s| (the 1 keeps a row of zeros from
//    demanding an exact zero);
//  - every value is >= -rowSolutionTolerance (1 + the largest |rhs_j|);
//  - the optimum is <= rowSolutionTolerance (1 + S) and within rowSolutionTolerance (1 + S) of -S,
//    S being the sum of all u+ and u-.
// Reads only its arguments and state.rightSingularVectors, state.nullSpaceDims.
RowSolutionFault checkRowSolution(const JointState& state, int k,
                                  std::span<const RowConstraint> constraints,
                                  std::span<const double> values, double optimum);

// The same check for the row-space programme `programme` of dataset k (row_space_programme.h),
// `values` holding u+_s, u-_s at 2s - 1, 2s: equality l holds within rowSolutionTolerance times
// (1 + |b_l| + the sum over s of |W(j_s, l)| |u_s|), every value is >= -rowSolutionTolerance
// (1 + the largest |b_l|), and the optimum is -S within rowSolutionTolerance (1 + S), S the sum of
// all values. Reads only its arguments and state.rightSingularVectors.
RowSolutionFault checkRowSpaceSolution(const JointState& state, int k,
                                       const RowSpaceProgramme& programme,
                                       std::span<const double> values, double optimum);

}  // namespace kintrace
