#pragma once

// Independent checks of a simplex result: the optimum from GLPK and a feasibility check of the
// returned basis against the original programme.

#include <glpk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "linear_programme.h"
#include "numeric/simplx.h"

namespace kintrace::testing {

struct ReferenceSolution {
  SimplexOutcome returnCode = SimplexOutcome::infeasible;
  double optimum = 0.0;  // valid when returnCode is SimplexOutcome::optimal
};

// Solves `lp` with GLPK's primal simplex (no presolve, messages off).
inline ReferenceSolution solveWithGlpk(const LinearProgramme& lp) {
  glp_term_out(GLP_OFF);
  glp_prob* problem = glp_create_prob();
  glp_set_obj_dir(problem, GLP_MAX);
  const int m = lp.constraintCount();
  const int n = lp.variableCount;
  glp_set_obj_coef(problem, 0, lp.objectiveConstant);
  if (m > 0) glp_add_rows(problem, m);
  glp_add_cols(problem, n);
  for (int k = 1; k <= n; ++k) {
    glp_set_col_bnds(problem, k, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(problem, k, lp.objective[k - 1]);
  }
  std::vector<int> rowIndex{0};
  std::vector<int> columnIndex{0};
  std::vector<double> values{0.0};
  for (int i = 1; i <= m; ++i) {
    const double b = lp.rhs[i - 1];
    if (i <= lp.lessEqualCount) {
      glp_set_row_bnds(problem, i, GLP_UP, 0.0, b);
    } else if (i <= lp.lessEqualCount + lp.greaterEqualCount) {
      glp_set_row_bnds(problem, i, GLP_LO, b, 0.0);
    } else {
      glp_set_row_bnds(problem, i, GLP_FX, b, b);
    }
    for (int k = 1; k <= n; ++k) {
      const double coefficient = lp.rows[i - 1][k - 1];
      if (coefficient == 0.0) continue;
      rowIndex.push_back(i);
      columnIndex.push_back(k);
      values.push_back(coefficient);
    }
  }
  glp_load_matrix(problem, static_cast<int>(values.size()) - 1, rowIndex.data(),
                  columnIndex.data(), values.data());
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.presolve = GLP_OFF;
  ReferenceSolution solution;
  const int error = glp_simplex(problem, &parameters);
  EXPECT_EQ(error, 0) << "GLPK failed to run";
  switch (glp_get_status(problem)) {
    case GLP_OPT:
      solution.returnCode = SimplexOutcome::optimal;
      solution.optimum = glp_get_obj_val(problem);
      break;
    case GLP_UNBND:
      solution.returnCode = SimplexOutcome::unbounded;
      break;
    default:
      solution.returnCode = SimplexOutcome::infeasible;
      break;
  }
  glp_delete_prob(problem);
  return solution;
}

// The structural values x(1..n) of the basis that simplx returned: a basic variable k <= n takes
// the constant of its row, every other variable is 0.
inline std::vector<double> structuralValues(const Tableau& solved, int n,
                                            const std::vector<int>& basicList) {
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  for (std::size_t i = 0; i < basicList.size(); ++i) {
    const int variable = basicList[i];
    if (variable >= 1 && variable <= n) x[variable - 1] = solved.at(static_cast<int>(i) + 2, 1);
  }
  return x;
}

// Checks that the basis simplx returned is a feasible point of `lp` whose objective is the
// tableau's a(1, 1): every basic value >= -tolerance, every constraint met within a tolerance
// scaled by the size of its terms.
inline ::testing::AssertionResult basisIsFeasible(const LinearProgramme& lp, const Tableau& solved,
                                                  const std::vector<int>& basicList,
                                                  double tolerance = 1e-9) {
  const int m = lp.constraintCount();
  const int n = lp.variableCount;
  std::ostringstream faults;
  for (int i = 1; i <= m; ++i) {
    if (solved.at(i + 1, 1) < -tolerance) {
      faults << "basic variable " << basicList[i - 1] << " of row " << i << " is "
             << solved.at(i + 1, 1) << "; ";
    }
  }
  const std::vector<double> x = structuralValues(solved, n, basicList);
  for (int i = 1; i <= m; ++i) {
    double lhs = 0.0;
    double size = std::fabs(lp.rhs[i - 1]) + 1.0;
    for (int k = 1; k <= n; ++k) {
      lhs += lp.rows[i - 1][k - 1] * x[k - 1];
      size += std::fabs(lp.rows[i - 1][k - 1] * x[k - 1]);
    }
    const double excess = lhs - lp.rhs[i - 1];
    const double allowed = tolerance * size;
    const bool met = i <= lp.lessEqualCount ? excess <= allowed
                     : i <= lp.lessEqualCount + lp.greaterEqualCount ? excess >= -allowed
                                                                     : std::fabs(excess) <= allowed;
    if (!met) faults << "constraint " << i << " off by " << excess << "; ";
  }
  double objective = lp.objectiveConstant;
  double size = std::fabs(lp.objectiveConstant) + 1.0;
  for (int k = 1; k <= n; ++k) {
    objective += lp.objective[k - 1] * x[k - 1];
    size += std::fabs(lp.objective[k - 1] * x[k - 1]);
  }
  if (std::fabs(objective - solved.at(1, 1)) > tolerance * size) {
    faults << "objective of the basis " << objective << " but a(1,1) = " << solved.at(1, 1) << "; ";
  }
  const std::string text = faults.str();
  if (text.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text;
}

}  // namespace kintrace::testing
