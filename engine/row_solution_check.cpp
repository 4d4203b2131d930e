// Checks a row programme's solution against the programme's own data.
#include "engine/row_solution_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kintrace {

namespace {

// No value below -rowSolutionTolerance (1 + largestRhs); NaN fails too.
bool valuesNonNegative(std::span<const double> values, double largestRhs) {
  const double negativeLimit = -rowSolutionTolerance * (1.0 + largestRhs);
  for (const double x : values) {
    // Written as a negated >= because a comparison with NaN is false; the plain form x <
    // negativeLimit would let NaN through.
    if (!(x >= negativeLimit)) return false;
  }
  return true;
}

// The optimum is at most 0 and equals -residualSum, both within rowSolutionTolerance
// (1 + residualSum).
bool optimumMatches(double optimum, double residualSum) {
  const double objectiveLimit = rowSolutionTolerance * (1.0 + residualSum);
  // The first test matters only when tolerated negative values pull residualSum below 0; otherwise
  // the second implies it. A NaN on either side fails the match.
  return optimum <= objectiveLimit && std::fabs(optimum + residualSum) <= objectiveLimit;
}

}  // namespace

// Tests signs, then equalities, then the objective, and returns the first fault met. `constraints`
// runs in link order, so entry j - 1 belongs to row j of V. `values` holds the pairs y+_t, y-_t
// first and the pairs u+_s, u-_s after them: with z = 3, free link 2 has variables 9 and 10, which
// are values[8] and values[9].
RowSolutionFault checkRowSolution(const JointState& state, int k,
                                  std::span<const RowConstraint> constraints,
                                  std::span<const double> values, double optimum) {
  const std::size_t slot = static_cast<std::size_t>(k - 1);
  const int z = state.nullSpaceDims[slot];
  const Matrix& v = state.rightSingularVectors[slot];
  const auto value = [&](int variable) { return values[static_cast<std::size_t>(variable - 1)]; };

  double largestRhs = 0.0;
  for (const RowConstraint& constraint : constraints) {
    largestRhs = std::max(largestRhs, std::fabs(constraint.rhs));
  }
  if (!valuesNonNegative(values, largestRhs)) return RowSolutionFault::NegativeValue;

  for (std::size_t row = 0; row < constraints.size(); ++row) {
    const int j = static_cast<int>(row) + 1;
    const RowConstraint& constraint = constraints[row];
    double lhs = 0.0;
    // Sums the sizes of the terms, so that the tolerance allows for rounding where large terms
    // cancel: terms 1000 and -999 against a rhs of 1 give magnitude 2000, although lhs is only 1.
    double magnitude = std::fabs(constraint.rhs);
    for (int t = 1; t <= z; ++t) {
      const double plus = value(2 * t - 1);
      const double minus = value(2 * t);
      lhs += v(j, t) * (plus - minus);
      magnitude += std::fabs(v(j, t)) * std::fabs(plus - minus);
    }
    // A row without a free link has no residual to absorb a gap, so its null-space sum alone must
    // meet rhs.
    if (constraint.freeLink > 0) {
      const double plus = value(2 * z + 2 * constraint.freeLink - 1);
      const double minus = value(2 * z + 2 * constraint.freeLink);
      lhs -= plus - minus;
      magnitude += std::fabs(plus - minus);
    }
    if (!(std::fabs(lhs - constraint.rhs) <= rowSolutionTolerance * (1.0 + magnitude))) {
      return RowSolutionFault::ConstraintMissed;
    }
  }

  // Only the residual halves carry a cost, so the sum starts after the 2 z null-space values.
  // Halves of 3 and 1 count as 4 here, though the equality sees only their difference, 2.
  double residualSum = 0.0;
  for (std::size_t variable = 2 * static_cast<std::size_t>(z); variable < values.size();
       ++variable) {
    residualSum += values[variable];
  }
  if (!optimumMatches(optimum, residualSum)) return RowSolutionFault::ObjectiveMismatch;
  return RowSolutionFault::None;
}

// Judges tableau values and GLPK's alike. Without free links each lhs is 0, so every b must itself
// be 0 within the tolerance; without equalities only the sign and objective tests remain.
RowSolutionFault checkRowSpaceSolution(const JointState& state, int k,
                                       const RowSpaceProgramme& programme,
                                       std::span<const double> values, double optimum) {
  const Matrix& w = state.rightSingularVectors[static_cast<std::size_t>(k - 1)];
  double largestRhs = 0.0;
  for (const double b : programme.rhs) largestRhs = std::max(largestRhs, std::fabs(b));
  if (!valuesNonNegative(values, largestRhs)) return RowSolutionFault::NegativeValue;

  const std::size_t links = programme.freeColumns.size();
  for (std::size_t row = 0; row < programme.rhs.size(); ++row) {
    const int l = static_cast<int>(row) + 1;
    const double b = programme.rhs[row];
    double lhs = 0.0;
    double magnitude = std::fabs(b);
    for (std::size_t s = 0; s < links; ++s) {
      const double u = values[2 * s] - values[2 * s + 1];
      const double entry = w(programme.freeColumns[s], l);
      lhs += entry * u;
      magnitude += std::fabs(entry) * std::fabs(u);
    }
    if (!(std::fabs(lhs - b) <= rowSolutionTolerance * (1.0 + magnitude))) {
      return RowSolutionFault::ConstraintMissed;
    }
  }

  // This form has no null-space values, so every entry is a residual half and counts.
  double residualSum = 0.0;
  for (const double x : values) residualSum += x;
  if (!optimumMatches(optimum, residualSum)) return RowSolutionFault::ObjectiveMismatch;
  return RowSolutionFault::None;
}

}  // namespace kintrace
