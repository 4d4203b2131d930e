#pragma once

// Linear programmes for the simplex tests and benchmarks: a plain description, its tableau, and a
// generator of programmes shaped like the joint network programme.

#include <cmath>
#include <random>
#include <vector>

#include "numeric/simplx.h"

namespace kintrace::testing {

// maximise objectiveConstant + objective . x subject to rows[i] . x (<=, >=, =) rhs[i], x >= 0;
// the first lessEqualCount rows are "<=", the next greaterEqualCount ">=", the rest equalities.
struct LinearProgramme {
  int variableCount = 0;
  int lessEqualCount = 0;
  int greaterEqualCount = 0;
  int equalityCount = 0;
  double objectiveConstant = 0.0;
  std::vector<double> objective;
  std::vector<std::vector<double>> rows;
  std::vector<double> rhs;

  int constraintCount() const { return static_cast<int>(rows.size()); }
};

// The solver's tableau of `lp`: objective in row 1, constraint i negated in row i + 1, right-hand
// sides in column 1, an empty work row m + 2.
inline Tableau toTableau(const LinearProgramme& lp) {
  const int m = lp.constraintCount();
  const int n = lp.variableCount;
  Tableau a(m + 2, n + 1);
  a.at(1, 1) = lp.objectiveConstant;
  for (int k = 1; k <= n; ++k) a.at(1, k + 1) = lp.objective[k - 1];
  for (int i = 1; i <= m; ++i) {
    a.at(i + 1, 1) = lp.rhs[i - 1];
    for (int k = 1; k <= n; ++k) a.at(i + 1, k + 1) = -lp.rows[i - 1][k - 1];
  }
  return a;
}

// An n x n orthogonal matrix, column-major (element (j, t) at [j + t*n], 0-based), from Gaussian
// columns orthonormalised by modified Gram-Schmidt applied twice.
inline std::vector<double> randomOrthonormalBasis(int n, std::mt19937_64& rng) {
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<double> q(static_cast<std::size_t>(n) * n);
  for (double& x : q) x = gauss(rng);
  for (int t = 0; t < n; ++t) {
    double* column = &q[static_cast<std::size_t>(t) * n];
    for (int pass = 0; pass < 2; ++pass) {
      for (int s = 0; s < t; ++s) {
        const double* previous = &q[static_cast<std::size_t>(s) * n];
        double dot = 0.0;
        for (int j = 0; j < n; ++j) dot += previous[j] * column[j];
        for (int j = 0; j < n; ++j) column[j] -= dot * previous[j];
      }
      double norm = 0.0;
      for (int j = 0; j < n; ++j) norm += column[j] * column[j];
      norm = std::sqrt(norm);
      for (int j = 0; j < n; ++j) column[j] /= norm;
    }
  }
  return q;
}

// An equality programme shaped like the joint network programme of one row: N constraints, Z free
// coefficients y_t = y+_t - y-_t of the first Z columns of a random orthonormal basis V, and one
// free residual u_s = u+_s - u-_s per free constraint. The first fixedCount constraints are of the
// fixed kind (sum_t V(j,t) y_t = b_j, no residual); the others read sum_t V(j,t) y_t - u_s = b_j.
// The objective is minus the sum of all u+ and u- (so the optimum is minus the least sum of
// |u_s|); right-hand sides are uniform in [-1, 1], rows with a negative one stored negated.
inline LinearProgramme makeNetworkProgramme(int N, int Z, int fixedCount, std::mt19937_64& rng) {
  const std::vector<double> v = randomOrthonormalBasis(N, rng);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  const int residualPairs = N - fixedCount;
  LinearProgramme lp;
  lp.variableCount = 2 * Z + 2 * residualPairs;
  lp.equalityCount = N;
  lp.objective.assign(static_cast<std::size_t>(lp.variableCount), 0.0);
  for (int k = 2 * Z; k < lp.variableCount; ++k) lp.objective[k] = -1.0;
  int s = 0;
  for (int j = 0; j < N; ++j) {
    std::vector<double> row(static_cast<std::size_t>(lp.variableCount), 0.0);
    for (int t = 0; t < Z; ++t) {
      row[2 * t] = v[j + static_cast<std::size_t>(t) * N];
      row[2 * t + 1] = -v[j + static_cast<std::size_t>(t) * N];
    }
    if (j >= fixedCount) {
      row[2 * Z + 2 * s] = -1.0;
      row[2 * Z + 2 * s + 1] = 1.0;
      ++s;
    }
    double b = uniform(rng);
    if (b < 0.0) {
      b = -b;
      for (double& x : row) x = -x;
    }
    lp.rows.push_back(std::move(row));
    lp.rhs.push_back(b);
  }
  return lp;
}

}  // namespace kintrace::testing
