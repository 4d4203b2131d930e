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

// The shape of a tableau built the way the joint network programme builds its own.
struct NetworkTableauShape {
  int n = 0;                 // constraints N
  int z = 0;                 // null-space pairs y+_t, y-_t
  int fixed = 0;             // constraints without a residual pair (the first ones)
  int unusedPairs = 0;       // residual pairs no constraint uses (zero constraint entries)
  int zeroRhsEvery = 0;      // every zeroRhsEvery-th constraint gets right-hand side 0 (0: none)
  int zeroBasisEntryEvery = 0;  // every such entry of V is set to 0.0 (0: none)
};

// The tableau of a network-row programme, entry by entry as the engine writes it: zeros are the
// +0.0 of a fresh tableau, a row with a negative right-hand side is stored negated (so a zero of V
// becomes -0.0 in one column of its pair and +0.0 in the other), u pairs cost -1, and the
// residual pairs after the last free constraint are unused. Right-hand sides are uniform in
// [-1, 1]; V is a random orthonormal basis. Writes the structural variable count to `variables`.
inline Tableau makeNetworkTableau(const NetworkTableauShape& shape, std::mt19937_64& rng,
                                  int& variables) {
  const int n = shape.n;
  const std::vector<double> v = randomOrthonormalBasis(n, rng);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  const int residualPairs = n - shape.fixed + shape.unusedPairs;
  variables = 2 * shape.z + 2 * residualPairs;
  Tableau a(n + 2, variables + 1);
  for (int column = 2 * shape.z + 2; column <= variables + 1; ++column) a.at(1, column) = -1.0;
  int s = 0;
  int entry = 0;
  for (int j = 1; j <= n; ++j) {
    double rhs = uniform(rng);
    if (shape.zeroRhsEvery > 0 && j % shape.zeroRhsEvery == 0) rhs = 0.0;
    const double sign = rhs >= 0.0 ? 1.0 : -1.0;
    a.at(j + 1, 1) = sign * rhs;
    for (int t = 1; t <= shape.z; ++t) {
      double vjt = v[static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(t - 1) * n];
      ++entry;
      if (shape.zeroBasisEntryEvery > 0 && entry % shape.zeroBasisEntryEvery == 0) vjt = 0.0;
      a.at(j + 1, 2 * t) = -sign * vjt;
      a.at(j + 1, 2 * t + 1) = sign * vjt;
    }
    if (j > shape.fixed) {
      ++s;
      a.at(j + 1, 2 * shape.z + 2 * s) = sign;
      a.at(j + 1, 2 * shape.z + 2 * s + 1) = -sign;
    }
  }
  return a;
}

}  // namespace kintrace::testing
