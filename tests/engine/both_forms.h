#pragma once
// Solves every programme of a pass in both forms and checks that they are one programme: the same
// optimum within 1e-9 of its magnitude, the same kept rows (but for rows the tableau form keeps
// although the row-space form finds a checked optimum), and rows that are each optimal when checked
// on their own against the family and the objective (so two different rows can only be two optima
// of the same programme). For the tests of the row-space form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "engine/decompose_dataset.h"
#include "engine/joint_programme.h"
#include "engine/joint_state.h"

namespace kintrace::testing {

inline constexpr double sameOptimumTolerance = 1e-9;

// Row i of dataset k after the tableau form's pass: J_k(i, j) + sum over t of Y(i, t) V(j, t).
inline std::vector<double> tableauRow(const JointState& t, int k, int i) {
  const int n = t.variableCount;
  const Matrix& v = t.rightSingularVectors[static_cast<std::size_t>(k - 1)];
  const Matrix& y = t.passRows[static_cast<std::size_t>(k - 1)];
  std::vector<double> row(static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j) {
    double sum = 0.0;
    for (int s = 1; s <= n; ++s) sum += y(i, s) * v(j, s);
    row[static_cast<std::size_t>(j - 1)] = t.datasetNetworks[static_cast<std::size_t>(k - 1)](i, j) + sum;
  }
  return row;
}

// Checks `row` against the programme of dataset k, row i, from the tableau form's data alone:
// it stays in the family (its move from J_k(i, .) is orthogonal to every row-space column of
// V_k), ruled-out links are 0 and fixed links their prior value, and the sum of |x_j - Jc(i, j)|
// over the free links equals -optimum; all within tolerance of the magnitudes involved.
inline void expectOptimalRow(const JointState& t, int k, int i, const std::vector<double>& row,
                      double optimum, const std::string& which) {
  const int n = t.variableCount;
  const int z = t.nullSpaceDims[static_cast<std::size_t>(k - 1)];
  const Matrix& v = t.rightSingularVectors[static_cast<std::size_t>(k - 1)];
  const Matrix& network = t.datasetNetworks[static_cast<std::size_t>(k - 1)];
  double scale = 1.0;
  for (int j = 1; j <= n; ++j) scale = std::max(scale, std::fabs(network(i, j)) + std::fabs(row[static_cast<std::size_t>(j - 1)]));
  for (int l = z + 1; l <= n; ++l) {
    double move = 0.0;
    for (int j = 1; j <= n; ++j) move += v(j, l) * (row[static_cast<std::size_t>(j - 1)] - network(i, j));
    ASSERT_NEAR(move, 0.0, 1e-8 * scale) << which << ": the row left its family at column " << l;
  }
  double residual = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double x = row[static_cast<std::size_t>(j - 1)];
    if (t.coexpressionMatrix(i, j) == 0.0) {
      ASSERT_NEAR(x, 0.0, 1e-8 * scale) << which << ": ruled-out link " << j;
    } else if (t.priorLinks(i, j) != 0.0) {
      ASSERT_NEAR(x, t.priorLinks(i, j), 1e-8 * scale) << which << ": fixed link " << j;
    } else {
      residual += std::fabs(x - t.consensusNetwork(i, j));
    }
  }
  EXPECT_NEAR(residual, -optimum, 1e-8 * (1.0 + residual)) << which;
}

// What compareBothForms saw.
struct FormComparison {
  int compared = 0;       // programmes solved in both forms
  int kept = 0;           // of those, rows both forms kept for want of a feasible point
  int keptByTableauOnly = 0;  // rows the tableau form kept where the row-space form found an optimum
  int differentRows = 0;  // optimal rows that differ by more than the tolerance
  double largestDifference = 0.0;  // the largest difference of a link between the two rows
};

// The row-space form of `tableau`: the same run with only the row-space columns of each V_k.
inline JointState rowSpaceFormOf(const JointState& tableau) {
  JointState rowSpace = tableau;
  rowSpace.form = ProgrammeForm::rowSpace;
  for (std::size_t d = 0; d < rowSpace.rightSingularVectors.size(); ++d) {
    keepRowSpaceColumns(rowSpace.rightSingularVectors[d], tableau.nullSpaceDims[d]);
  }
  return rowSpace;
}

// Solves the programmes of rows 1..rows (0: all) of every dataset with Z_k >= 1 of the tableau-form
// state `tableau` in both forms and checks them as the header says. The states' pass rows change.
inline void compareBothForms(JointState& tableau, int rows, FormComparison& seen) {
  JointState rowSpace = rowSpaceFormOf(tableau);
  const int n = tableau.variableCount;
  RowProgrammeWorkspace workspace;
  for (int k = 1; k <= tableau.datasetCount; ++k) {
    if (tableau.nullSpaceDims[static_cast<std::size_t>(k - 1)] < 1) continue;
    const int last = rows > 0 ? std::min(rows, n) : n;
    for (int i = 1; i <= last; ++i) {
      SCOPED_TRACE("dataset " + std::to_string(k) + " row " + std::to_string(i));
      const RowProgrammeResult byTableau = solveRowProgramme(tableau, k, i, workspace, nullptr);
      const RowProgrammeResult byRowSpace = solveRowProgramme(rowSpace, k, i, workspace, nullptr);
      const auto keptRow = [](const RowProgrammeResult& result) {
        return result.outcome == RowProgrammeOutcome::KeptNoFeasiblePoint ||
               result.outcome == RowProgrammeOutcome::KeptSolverFault;
      };
      ++seen.compared;
      std::vector<double> rowSpaceRow(static_cast<std::size_t>(n));
      for (int j = 1; j <= n; ++j) {
        rowSpaceRow[static_cast<std::size_t>(j - 1)] =
            rowSpace.programmeRows(k)(i, j);
      }
      const Matrix& network = tableau.datasetNetworks[static_cast<std::size_t>(k - 1)];
      // The row-space form never keeps a row the tableau form moves. The tableau form may keep a
      // row for want of a feasible point where one exists: its N equalities of the ruled-out and
      // fixed links only meet within rounding, which the row-space form does not ask of them.
      // The row-space form's row must then be a checked optimum.
      ASSERT_FALSE(keptRow(byRowSpace) && !keptRow(byTableau));
      if (keptRow(byTableau) && !keptRow(byRowSpace)) {
        ++seen.keptByTableauOnly;
        EXPECT_EQ(byRowSpace.returnCode, simplexReturnCode(SimplexOutcome::optimal));
        expectOptimalRow(tableau, k, i, rowSpaceRow, byRowSpace.objective, "row-space");
        continue;
      }
      if (keptRow(byTableau)) {
        ++seen.kept;
        EXPECT_EQ(byRowSpace.returnCode, simplexReturnCode(SimplexOutcome::infeasible));
        for (int j = 1; j <= n; ++j) {
          EXPECT_EQ(rowSpaceRow[static_cast<std::size_t>(j - 1)], network(i, j));
        }
        continue;
      }
      EXPECT_EQ(byTableau.returnCode, simplexReturnCode(SimplexOutcome::optimal));
      EXPECT_EQ(byRowSpace.returnCode, simplexReturnCode(SimplexOutcome::optimal));
      ASSERT_NEAR(byRowSpace.objective, byTableau.objective,
                  sameOptimumTolerance * (1.0 + std::fabs(byTableau.objective)));
      // Exact values where the row-space form sets them.
      for (int j = 1; j <= n; ++j) {
        if (tableau.coexpressionMatrix(i, j) == 0.0) {
          EXPECT_EQ(rowSpaceRow[static_cast<std::size_t>(j - 1)], 0.0);
        } else if (tableau.priorLinks(i, j) != 0.0) {
          EXPECT_EQ(rowSpaceRow[static_cast<std::size_t>(j - 1)], tableau.priorLinks(i, j));
        }
      }
      const std::vector<double> byTableauRow = tableauRow(tableau, k, i);
      expectOptimalRow(tableau, k, i, byTableauRow, byTableau.objective, "tableau");
      expectOptimalRow(tableau, k, i, rowSpaceRow, byRowSpace.objective, "row-space");
      double difference = 0.0;
      for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
        difference = std::max(difference, std::fabs(byTableauRow[j] - rowSpaceRow[j]));
      }
      // Two rows that are both optimal and differ show that the optimum is not unique; the
      // forms may then choose different ones.
      if (difference > sameOptimumTolerance * (1.0 + std::fabs(byTableau.objective))) {
        ++seen.differentRows;
      }
      seen.largestDifference = std::max(seen.largestDifference, difference);
    }
  }
}

}  // namespace kintrace::testing
