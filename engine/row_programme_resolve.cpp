// Row programmes solved again with GLPK when the tableau solver does not settle them.
#include "engine/row_programme_resolve.h"

#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "engine/glpk_guard.h"
#include "engine/row_solution_check.h"

namespace kintrace {

namespace {

// Calls into GLPK run one at a time. Debian's GLPK keeps its environment per thread, but a fault
// frees the environment of the thread it happened on (glpk_guard.h); serialising keeps that sound
// on a build whose environment is shared. Re-solves are rare, so the lock costs nothing measurable.
std::mutex glpkMutex;

// Limits of one GLPK solve. A sound solve of these programmes takes a few times (rows + columns)
// simplex iterations; GLPK's primal simplex can stall on a degenerate programme (seen on a
// 13-row one that ran into a minute's limit), so an iteration limit ends such a solve early and
// hands over to the next attempt. The time limit only guards against the unforeseen.
constexpr int glpkIterationsPerSize = 50;
constexpr int glpkTimeLimitMs = 20'000;

// Magnitudes GLPK's scaling can work with. Its scale factors are powers of 2 formed from the
// smallest and largest magnitudes of each row and column; a coefficient near the bottom of the
// double range (2^-1074 from a log2 level of -1074) gives a factor it refuses, and a right-hand
// side beyond 1e100 leaves no room for the factors. A coefficient below the lower bound is left
// out of GLPK's copy of the programme: the null-space columns have unit length, so it moves an
// equality by less than 1e-100 |y|, and checkRowSolution judges GLPK's answer against the
// programme as it is. A programme whose numbers break either bound otherwise is not handed to GLPK.
constexpr double smallestGlpkCoefficient = 1e-100;
constexpr double largestGlpkMagnitude = 1e100;

// The programme in GLPK's terms, built before any GLPK call: first `nullSpaceColumns` free
// columns (the y_t of the tableau form; none in the row-space form), then u+_s, u-_s for each
// free link s (>= 0, cost 1 each); rows the equalities. GLPK's arrays are 1-based: entry 0 of
// each is unused.
struct GlpkProgramme {
  int rows = 0;
  int columns = 0;
  int nullSpaceColumns = 0;
  std::vector<double> rhs{0.0};
  std::vector<int> rowIndex{0};
  std::vector<int> columnIndex{0};
  std::vector<double> coefficient{0.0};
};

bool usableByGlpk(double value) {
  return std::isfinite(value) && std::fabs(value) <= largestGlpkMagnitude;
}

// Fills `programme`; false when one of its numbers is beyond what GLPK can scale.
bool describeForGlpk(const JointState& state, int k, std::span<const RowConstraint> constraints,
                     int freeLinks, GlpkProgramme& programme) {
  const std::size_t slot = static_cast<std::size_t>(k - 1);
  const int z = state.nullSpaceDims[slot];
  const Matrix& v = state.rightSingularVectors[slot];
  programme.rows = static_cast<int>(constraints.size());
  programme.columns = z + 2 * freeLinks;
  programme.nullSpaceColumns = z;
  for (int j = 1; j <= programme.rows; ++j) {
    const RowConstraint& constraint = constraints[static_cast<std::size_t>(j - 1)];
    if (!usableByGlpk(constraint.rhs)) return false;
    programme.rhs.push_back(constraint.rhs);
    for (int t = 1; t <= z; ++t) {
      const double entry = v(j, t);
      if (!usableByGlpk(entry)) return false;
      if (std::fabs(entry) < smallestGlpkCoefficient) continue;
      programme.rowIndex.push_back(j);
      programme.columnIndex.push_back(t);
      programme.coefficient.push_back(entry);
    }
    if (constraint.freeLink > 0) {
      const int plus = z + 2 * constraint.freeLink - 1;
      programme.rowIndex.insert(programme.rowIndex.end(), {j, j});
      programme.columnIndex.insert(programme.columnIndex.end(), {plus, plus + 1});
      programme.coefficient.insert(programme.coefficient.end(), {-1.0, 1.0});
    }
  }
  return true;
}

// One solve behind the guard. Holds plain pointers and numbers only (glpk_guard.h): the first
// attempt creates and loads the problem, each attempt reads back GLPK's codes and every column's
// value into `y` (1-based, columns + 1 entries).
struct GlpkAttempt {
  const GlpkProgramme* programme = nullptr;
  glp_prob* problem = nullptr;
  double* y = nullptr;
  bool dual = false;  // second attempt: dual simplex after presolving, from the standard basis
  int code = 0;       // glp_simplex's return code
  int status = 0;     // glp_get_status
  int primalStatus = 0;  // glp_get_prim_stat
};

void loadProblem(GlpkAttempt& attempt) {
  const GlpkProgramme& programme = *attempt.programme;
  glp_prob* problem = glp_create_prob();
  attempt.problem = problem;
  glp_set_obj_dir(problem, GLP_MAX);
  glp_add_rows(problem, programme.rows);
  glp_add_cols(problem, programme.columns);
  for (int t = 1; t <= programme.nullSpaceColumns; ++t) {
    glp_set_col_bnds(problem, t, GLP_FR, 0.0, 0.0);
  }
  for (int column = programme.nullSpaceColumns + 1; column <= programme.columns; ++column) {
    glp_set_col_bnds(problem, column, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(problem, column, -1.0);
  }
  for (int j = 1; j <= programme.rows; ++j) {
    const double rhs = programme.rhs[static_cast<std::size_t>(j)];
    glp_set_row_bnds(problem, j, GLP_FX, rhs, rhs);
  }
  glp_load_matrix(problem, static_cast<int>(programme.coefficient.size()) - 1,
                  programme.rowIndex.data(), programme.columnIndex.data(),
                  programme.coefficient.data());
}

void solveAttempt(void* context) {
  GlpkAttempt& attempt = *static_cast<GlpkAttempt*>(context);
  glp_term_out(GLP_OFF);
  if (attempt.problem == nullptr) loadProblem(attempt);
  glp_prob* problem = attempt.problem;

  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.tm_lim = glpkTimeLimitMs;
  parameters.it_lim =
      glpkIterationsPerSize * (attempt.programme->rows + attempt.programme->columns);
  if (!attempt.dual) {
    glp_scale_prob(problem, GLP_SF_AUTO);
    glp_adv_basis(problem, 0);
    parameters.presolve = GLP_OFF;
  } else {
    glp_std_basis(problem);
    parameters.meth = GLP_DUALP;
    parameters.presolve = GLP_ON;
  }
  attempt.code = glp_simplex(problem, &parameters);
  attempt.status = glp_get_status(problem);
  attempt.primalStatus = glp_get_prim_stat(problem);
  for (int column = 1; column <= attempt.programme->columns; ++column) {
    attempt.y[column] = glp_get_col_prim(problem, column);
  }
}

void deleteProblem(void* context) {
  GlpkAttempt& attempt = *static_cast<GlpkAttempt*>(context);
  glp_delete_prob(attempt.problem);
  attempt.problem = nullptr;
}

// The structural values of the point whose null-space coefficients are GLPK's y, in the tableau
// solver's numbering: y+_t = max(y_t, 0), y-_t = max(-y_t, 0), and each residual taken from its
// equality, u_s = sum over t of V(j, t) y_t - rhs_j, split the same way. Deriving the residuals
// from y makes them exactly what the row's links will show, and never negative; whether the
// ruled-out and fixed links are met is left to checkRowSolution. Returns the maximised objective
// of that point, minus the sum of |u_s|.
double valuesFromCoefficients(const std::vector<double>& y, const JointState& state, int k,
                              std::span<const RowConstraint> constraints, int variableCount,
                              std::vector<double>& values) {
  const std::size_t slot = static_cast<std::size_t>(k - 1);
  const int z = state.nullSpaceDims[slot];
  const Matrix& v = state.rightSingularVectors[slot];
  values.assign(static_cast<std::size_t>(variableCount), 0.0);
  for (int t = 1; t <= z; ++t) {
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

// Solves `programme` with GLPK: first the primal simplex on the scaled programme from an
// advanced basis; then, should it end without an answer that `accept` takes, the dual simplex
// after GLPK's presolver, from the standard basis. `accept` gets GLPK's column values (1-based)
// of an optimal solve and returns whether they pass the check, setting the optimum. Both attempts
// work in floating point: GLPK's exact rational simplex is not used, as its numbers grow without
// bound on the dense programmes of a hundred genes or more.
template <typename Accept>
RowResolveResult solveWithGlpk(const GlpkProgramme& programme, Accept accept) {
  RowResolveResult result;
  std::vector<double> y(static_cast<std::size_t>(programme.columns) + 1, 0.0);
  GlpkAttempt attempt{.programme = &programme, .y = y.data()};

  std::lock_guard<std::mutex> lock(glpkMutex);
  // A fault inside GLPK ends the re-solve as failed; the problem died with GLPK's environment.
  const auto attemptFailed = [&]() {
    if (runGuardedGlpk(solveAttempt, &attempt, result.faultText)) return false;
    attempt.problem = nullptr;
    result.status = RowResolveResult::Status::Failed;
    result.fault = RowResolveResult::Fault::GlpkFault;
    return true;
  };
  const auto finish = [&]() {
    if (attempt.problem != nullptr) {
      std::string ignored;
      (void)runGuardedGlpk(deleteProblem, &attempt, ignored);
    }
    return result;
  };

  // Each attempt either settles the programme or hands over to the next one.
  const auto settled = [&]() {
    if (attempt.primalStatus == GLP_NOFEAS) {
      result.status = RowResolveResult::Status::NoFeasiblePoint;
      return true;
    }
    if (attempt.status != GLP_OPT) return false;
    double optimum = 0.0;
    if (!accept(y, optimum)) return false;
    result.status = RowResolveResult::Status::Optimal;
    result.optimum = optimum;
    return true;
  };

  if (attemptFailed()) return finish();
  if (attempt.code == 0 && settled()) return finish();

  attempt.dual = true;
  if (attemptFailed()) return finish();
  if (attempt.code == GLP_ENOPFS) {
    result.status = RowResolveResult::Status::NoFeasiblePoint;  // the presolver's proof
    return finish();
  }
  if (attempt.code == 0 && settled()) return finish();
  result.status = RowResolveResult::Status::Failed;
  return finish();
}

RowResolveResult beyondScaling() {
  RowResolveResult result;
  result.status = RowResolveResult::Status::Failed;
  result.fault = RowResolveResult::Fault::BeyondScaling;
  return result;
}

// The row-space programme in GLPK's terms: the u+_s, u-_s columns and the r_k equalities
// W(j_s, l) (u+_s - u-_s) = b_l. False when one of its numbers is beyond what GLPK can scale.
bool describeRowSpaceForGlpk(const JointState& state, int k, const RowSpaceProgramme& source,
                             GlpkProgramme& programme) {
  const Matrix& w = state.rightSingularVectors[static_cast<std::size_t>(k - 1)];
  programme.rows = static_cast<int>(source.rhs.size());
  programme.columns = 2 * static_cast<int>(source.freeColumns.size());
  programme.nullSpaceColumns = 0;
  for (int l = 1; l <= programme.rows; ++l) {
    const double rhs = source.rhs[static_cast<std::size_t>(l - 1)];
    if (!usableByGlpk(rhs)) return false;
    programme.rhs.push_back(rhs);
    for (std::size_t s = 0; s < source.freeColumns.size(); ++s) {
      const double entry = w(source.freeColumns[s], l);
      if (!usableByGlpk(entry)) return false;
      if (std::fabs(entry) < smallestGlpkCoefficient) continue;
      const int plus = 2 * static_cast<int>(s) + 1;
      programme.rowIndex.insert(programme.rowIndex.end(), {l, l});
      programme.columnIndex.insert(programme.columnIndex.end(), {plus, plus + 1});
      programme.coefficient.insert(programme.coefficient.end(), {entry, -entry});
    }
  }
  return true;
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
  GlpkProgramme programme;
  if (!describeForGlpk(state, k, constraints, freeLinks, programme)) return beyondScaling();
  return solveWithGlpk(programme, [&](const std::vector<double>& y, double& optimum) {
    optimum = valuesFromCoefficients(y, state, k, constraints, variableCount, values);
    return checkRowSolution(state, k, constraints, values, optimum) == RowSolutionFault::None;
  });
}

RowResolveResult resolveRowSpaceProgramme(const JointState& state, int k,
                                          const RowSpaceProgramme& source,
                                          std::vector<double>& values) {
  GlpkProgramme programme;
  if (!describeRowSpaceForGlpk(state, k, source, programme)) return beyondScaling();
  return solveWithGlpk(programme, [&](const std::vector<double>& columns, double& optimum) {
    // Each free link's u = u+ - u-, split again so that at most one half is positive.
    values.assign(static_cast<std::size_t>(programme.columns), 0.0);
    double residualSum = 0.0;
    for (std::size_t s = 0; s < source.freeColumns.size(); ++s) {
      const double u = columns[2 * s + 1] - columns[2 * s + 2];
      values[2 * s] = std::max(u, 0.0);
      values[2 * s + 1] = std::max(-u, 0.0);
      residualSum += std::fabs(u);
    }
    optimum = -residualSum;
    return checkRowSpaceSolution(state, k, source, values, optimum) == RowSolutionFault::None;
  });
}

bool settleByResolve(const RowResolveResult& resolved, RowProgrammeResult& result) {
  if (resolved.status == RowResolveResult::Status::Optimal) {
    result.returnCode = simplexReturnCode(SimplexOutcome::optimal);
    result.objective = resolved.optimum;
    result.outcome = RowProgrammeOutcome::Resolved;
    return true;
  }
  // No feasible point (or none that GLPK could find, or GLPK could not work on the programme at
  // all): the row stays where it is.
  result.returnCode = simplexReturnCode(SimplexOutcome::infeasible);
  result.outcome = resolved.fault == RowResolveResult::Fault::None
                       ? RowProgrammeOutcome::KeptNoFeasiblePoint
                       : RowProgrammeOutcome::KeptSolverFault;
  return false;
}

}  // namespace kintrace
