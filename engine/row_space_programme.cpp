// The row programme in the row's own links: r_k equalities over the free links instead of N over
// the null-space coefficients.
#include "engine/row_space_programme.h"

#include <cstddef>

#include "engine/row_programme_resolve.h"
#include "engine/row_solution_check.h"

namespace kintrace {

namespace {

std::size_t slice(int k) { return static_cast<std::size_t>(k - 1); }

// Row i of J_k as the programme leaves it: ruled-out links 0.0, fixed links their prior value,
// free link s at Jc(i, j_s) + u+_s - u-_s.
void writeNewRow(JointState& state, int k, int i, std::span<const RowConstraint> constraints,
                 std::span<const double> values) {
  Matrix& row = state.programmeRows(k);
  for (int j = 1; j <= state.variableCount; ++j) {
    const RowConstraint& constraint = constraints[static_cast<std::size_t>(j - 1)];
    if (constraint.freeLink > 0) {
      const auto plus = static_cast<std::size_t>(2 * constraint.freeLink - 2);
      row(i, j) = state.consensusNetwork(i, j) + (values[plus] - values[plus + 1]);
    } else if (state.coexpressionMatrix(i, j) == 0.0) {
      row(i, j) = 0.0;
    } else {
      row(i, j) = state.priorLinks(i, j);
    }
  }
}

}  // namespace

void describeRowSpaceProgramme(const JointState& state, int k,
                               std::span<const RowConstraint> constraints,
                               RowSpaceProgramme& programme) {
  const Matrix& w = state.rightSingularVectors[slice(k)];
  const int n = state.variableCount;
  programme.freeColumns.clear();
  for (int j = 1; j <= n; ++j) {
    if (constraints[static_cast<std::size_t>(j - 1)].freeLink > 0) {
      programme.freeColumns.push_back(j);
    }
  }
  const int r = w.columns();
  programme.rhs.assign(static_cast<std::size_t>(r), 0.0);
  for (int l = 1; l <= r; ++l) {
    // b_l = sum over j of W(j, l) (J_k(i, j) - target_j); each constraint's rhs is
    // target_j - J_k(i, j).
    const double* const column = w.data() + static_cast<std::size_t>(l - 1) * n;
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum -= column[j] * constraints[static_cast<std::size_t>(j)].rhs;
    programme.rhs[static_cast<std::size_t>(l - 1)] = sum;
  }
}

int buildRowSpaceTableau(const JointState& state, int k, const RowSpaceProgramme& programme,
                         Tableau& tableau) {
  const Matrix& w = state.rightSingularVectors[slice(k)];
  const int r = static_cast<int>(programme.rhs.size());
  const int links = static_cast<int>(programme.freeColumns.size());
  const int variables = 2 * links;
  tableau.reset(r + 2, variables + 1);
  for (int column = 2; column <= variables + 1; ++column) tableau.at(1, column) = -1.0;
  double* const constants = tableau.column(1);
  for (int l = 1; l <= r; ++l) {
    const double b = programme.rhs[static_cast<std::size_t>(l - 1)];
    constants[l] = b >= 0.0 ? b : -b;
  }
  for (int s = 1; s <= links; ++s) {
    const int j = programme.freeColumns[static_cast<std::size_t>(s - 1)];
    double* const plus = tableau.column(2 * s);
    double* const minus = tableau.column(2 * s + 1);
    for (int l = 1; l <= r; ++l) {
      const double sign = programme.rhs[static_cast<std::size_t>(l - 1)] >= 0.0 ? 1.0 : -1.0;
      plus[l] = -sign * w(j, l);
      minus[l] = sign * w(j, l);
    }
  }
  return variables;
}

RowProgrammeResult solveRowSpaceProgramme(JointState& state, int k, int i,
                                          RowProgrammeWorkspace& workspace,
                                          NumericalWarningSink* warnings) {
  describeRowConstraints(state, k, i, workspace.constraints);
  RowSpaceProgramme& programme = workspace.rowSpace;
  describeRowSpaceProgramme(state, k, workspace.constraints, programme);
  const int r = static_cast<int>(programme.rhs.size());
  const int variables = 2 * static_cast<int>(programme.freeColumns.size());
  std::vector<double>& values = workspace.structuralValues;
  values.assign(static_cast<std::size_t>(variables), 0.0);

  RowProgrammeResult result;
  SimplexOutcome solved = SimplexOutcome::optimal;
  if (r > 0 && variables > 0) {
    buildRowSpaceTableau(state, k, programme, workspace.tableau);
    workspace.simplex.finalTableau = FinalTableau::constantsOnly;
    simplx(workspace.tableau, r, variables, 0, 0, r, solved, workspace.nonBasicList,
           workspace.basicList, workspace.simplex, warnings);
    result.returnCode = simplexReturnCode(solved);
    result.objective = workspace.tableau.at(1, 1);
    // Value of a variable: the constant of the first constraint row that lists it as basic.
    for (int row = r; row >= 1; --row) {
      const int variable = workspace.basicList[static_cast<std::size_t>(row - 1)];
      if (variable >= 1 && variable <= variables) {
        values[static_cast<std::size_t>(variable - 1)] = workspace.tableau.at(row + 1, 1);
      }
    }
  }
  // Without a row-space column every point is in the family, u = 0; without a free link the
  // row is fixed altogether and the check says whether the family holds it.
  if (solved != SimplexOutcome::optimal ||
      checkRowSpaceSolution(state, k, programme, values, result.objective) !=
          RowSolutionFault::None) {
    RowResolveResult resolved;
    resolved.status = RowResolveResult::Status::NoFeasiblePoint;
    if (variables > 0) resolved = resolveRowSpaceProgramme(state, k, programme, values);
    if (!settleByResolve(resolved, result)) return result;  // the row of J_k stays as it is
  }
  writeNewRow(state, k, i, workspace.constraints, values);
  return result;
}

}  // namespace kintrace
