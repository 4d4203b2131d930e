// Row programmes solved again with GLPK when the tableau solver does not settle them.
#include "engine/row_programme_resolve.h"

#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>

#include "engine/row_solution_check.h"

namespace kintrace {

namespace {

// GLPK keeps environment state (its message switch, its memory accounting) that is not guaranteed
// to be per thread in every build, so one call into it runs at a time. Re-solves are rare, so the
// lock costs nothing measurable.
std::mutex glpkMutex;

// Limits of one GLPK solve. A sound solve of these programmes takes a few times (rows + columns)
// simplex iterations; GLPK's primal simplex can stall on a degenerate programme (seen on a
// 13-row one that ran into a minute's limit), so an iteration limit ends such a solve early and
// hands over to the next attempt. The time limit only guards against the unforeseen.
constexpr int glpkIterationsPerSize = 50;
constexpr int glpkTimeLimitMs = 20'000;

// Owns one GLPK problem.
class GlpkProblem {
 public:
  GlpkProblem() : problem_(glp_create_prob()) {}
  ~GlpkProblem() { glp_delete_prob(problem_); }
  GlpkProblem(const GlpkProblem&) = delete;
  GlpkProblem& operator=(const GlpkProblem&) = delete;
  glp_prob* get() const { return problem_; }

 private:
  glp_prob* problem_;
};

// Columns: y_1..y_Z (free), then u+_s, u-_s for each free link s (>= 0). Rows: the N equalities.
void loadProgramme(glp_prob* problem, const JointState& state, int k,
                   std::span<const RowConstraint> constraints, int freeLinks) {
  const std::size_t slot = static_cast<std::size_t>(k - 1);
  const int z = state.nullSpaceDims[slot];
  const Matrix& v = state.rightSingularVectors[slot];
  const int rows = static_cast<int>(constraints.size());
  glp_set_obj_dir(problem, GLP_MAX);
  glp_add_rows(problem, rows);
  glp_add_cols(problem, z + 2 * freeLinks);
  for (int t = 1; t <= z; ++t) {
    glp_set_col_bnds(problem, t, GLP_FR, 0.0, 0.0);
  }
  for (int column = z + 1; column <= z + 2 * freeLinks; ++column) {
    glp_set_col_bnds(problem, column, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(problem, column, -1.0);
  }
  // GLPK's arrays are 1-based: entry 0 is unused.
  std::vector<int> rowIndex{0};
  std::vector<int> columnIndex{0};
  std::vector<double> coefficient{0.0};
  for (int j = 1; j <= rows; ++j) {
    const RowConstraint& constraint = constraints[static_cast<std::size_t>(j - 1)];
    glp_set_row_bnds(problem, j, GLP_FX, constraint.rhs, constraint.rhs);
    for (int t = 1; t <= z; ++t) {
      if (v(j, t) == 0.0) continue;
      rowIndex.push_back(j);
      columnIndex.push_back(t);
      coefficient.push_back(v(j, t));
    }
    if (constraint.freeLink > 0) {
      const int plus = z + 2 * constraint.freeLink - 1;
      rowIndex.insert(rowIndex.end(), {j, j});
      columnIndex.insert(columnIndex.end(), {plus, plus + 1});
      coefficient.insert(coefficient.end(), {-1.0, 1.0});
    }
  }
  glp_load_matrix(problem, static_cast<int>(coefficient.size()) - 1, rowIndex.data(),
                  columnIndex.data(), coefficient.data());
}

// The structural values of the point whose null-space coefficients are GLPK's y, in the tableau
// solver's numbering: y+_t = max(y_t, 0), y-_t = max(-y_t, 0), and each residual taken from its
// equality, u_s = sum over t of V(j, t) y_t - rhs_j, split the same way. Deriving the residuals
// from y makes them exactly what the row's links will show, and never negative; whether the
// ruled-out and fixed links are met is left to checkRowSolution. Returns the maximised objective
// of that point, minus the sum of |u_s|.
double valuesFromCoefficients(glp_prob* problem, const JointState& state, int k,
                              std::span<const RowConstraint> constraints, int variableCount,
                              std::vector<double>& values) {
  const std::size_t slot = static_cast<std::size_t>(k - 1);
  const int z = state.nullSpaceDims[slot];
  const Matrix& v = state.rightSingularVectors[slot];
  values.assign(static_cast<std::size_t>(variableCount), 0.0);
  std::vector<double> y(static_cast<std::size_t>(z) + 1, 0.0);
  for (int t = 1; t <= z; ++t) {
    y[static_cast<std::size_t>(t)] = glp_get_col_prim(problem, t);
    values[static_cast<std::size_t>(2 * t - 2)] = std::max(y[static_cast<std::size_t>(t)], 0.0);
    values[static_cast<std::size_t>(2 * t - 1)] = std::max(-y[static_cast<std::size_t>(t)], 0.0);
  }
  double residualSum = 0.0;
  for (std::size_t row = 0; row < constraints.size(); ++row) {
    const RowConstraint& constraint = constraints[row];
    if (constraint.freeLink == 0) continue;
    const int j = static_cast<int>(row) + 1;
    double sum = 0.0;
    for (int t = 1; t <= z; ++t) sum += v(j, t) * y[static_cast<std::size_t>(t)];
    const double residual = sum - constraint.rhs;
    const auto plus = static_cast<std::size_t>(2 * z + 2 * constraint.freeLink - 2);
    values[plus] = std::max(residual, 0.0);
    values[plus + 1] = std::max(-residual, 0.0);
    residualSum += std::fabs(residual);
  }
  return -residualSum;
}

}  // namespace

RowResolveResult resolveRowProgramme(const JointState& state, int k, int i,
                                     std::span<const RowConstraint> constraints,
                                     std::vector<double>& values) {
  int freeLinks = 0;
  for (const RowConstraint& constraint : constraints) {
    if (constraint.freeLink > 0) ++freeLinks;
  }
  const int variableCount = rowProgrammeVariableCount(state, k, i);

  std::lock_guard<std::mutex> lock(glpkMutex);
  glp_term_out(GLP_OFF);
  GlpkProblem problem;
  loadProgramme(problem.get(), state, k, constraints, freeLinks);

  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.tm_lim = glpkTimeLimitMs;
  parameters.it_lim = glpkIterationsPerSize *
                      (static_cast<int>(constraints.size()) + glp_get_num_cols(problem.get()));

  // Each attempt either settles the programme or hands over to the next one.
  RowResolveResult result;
  const auto settled = [&]() {
    if (glp_get_prim_stat(problem.get()) == GLP_NOFEAS) {
      result.status = RowResolveResult::Status::NoFeasiblePoint;
      return true;
    }
    if (glp_get_status(problem.get()) != GLP_OPT) return false;
    const double optimum =
        valuesFromCoefficients(problem.get(), state, k, constraints, variableCount, values);
    if (checkRowSolution(state, k, constraints, values, optimum) != RowSolutionFault::None) {
      return false;
    }
    result.status = RowResolveResult::Status::Optimal;
    result.optimum = optimum;
    return true;
  };

  // First the primal simplex on the scaled programme from an advanced basis; then, should it end
  // without an answer that passes the check, the dual simplex after GLPK's presolver, from the
  // standard basis. Both work in floating point: GLPK's exact rational simplex is not used, as its
  // numbers grow without bound on the dense programmes of a hundred genes or more.
  glp_scale_prob(problem.get(), GLP_SF_AUTO);
  glp_adv_basis(problem.get(), 0);
  parameters.presolve = GLP_OFF;
  if (glp_simplex(problem.get(), &parameters) == 0 && settled()) return result;

  glp_std_basis(problem.get());
  parameters.meth = GLP_DUALP;
  parameters.presolve = GLP_ON;
  const int code = glp_simplex(problem.get(), &parameters);
  if (code == GLP_ENOPFS) {
    result.status = RowResolveResult::Status::NoFeasiblePoint;  // the presolver's proof
    return result;
  }
  if (code == 0 && settled()) return result;
  result.status = RowResolveResult::Status::Failed;
  return result;
}

}  // namespace kintrace
