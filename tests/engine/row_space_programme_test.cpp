// The row-space programme is the tableau programme written in other unknowns: on generated
// programmes (orthonormal V, ruled-out and fixed links, rows no point of the family can meet)
// both forms report the same optimum and keep the same rows, and every row either form returns is
// checked on its own against the family and the objective, so two different rows can only be two
// optima of the same programme.
#include "engine/row_space_programme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/decompose_dataset.h"
#include "engine/joint_programme.h"
#include "engine/programme_form.h"
#include "test_support/linear_dynamics_file.h"

namespace kintrace {
namespace {

constexpr double tolerance = 1e-9;

// An orthonormal N x N matrix: modified Gram-Schmidt, twice, on normal draws.
Matrix orthonormalMatrix(int n, testing::DrawSource& draws) {
  Matrix v(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) v(i, j) = draws.normal();
  for (int pass = 0; pass < 2; ++pass) {
    for (int j = 1; j <= n; ++j) {
      for (int p = 1; p < j; ++p) {
        double dot = 0.0;
        for (int i = 1; i <= n; ++i) dot += v(i, p) * v(i, j);
        for (int i = 1; i <= n; ++i) v(i, j) -= dot * v(i, p);
      }
      double norm = 0.0;
      for (int i = 1; i <= n; ++i) norm += v(i, j) * v(i, j);
      norm = std::sqrt(norm);
      for (int i = 1; i <= n; ++i) v(i, j) /= norm;
    }
  }
  return v;
}

struct ProgrammeCase {
  const char* name;
  int genes;
  int inputs;
  std::vector<int> nullSpaceDims;
  double ruledOutShare;  // of the links, co-expression 0.0
  double fixedShare;     // of the others, a prior value
  int infeasibleRows;    // rows whose ruled-out links outnumber the null space
  int rowsSolved;        // the first rows of each dataset (0: all)
  unsigned seed;
};

void PrintTo(const ProgrammeCase& c, std::ostream* out) { *out << c.name; }

// Both forms of one generated run: the same J, Jc, priors and co-expression; V_k whole for the
// tableau form, its row-space columns for the other.
struct BothForms {
  JointState tableau;
  JointState rowSpace;
};

BothForms generate(const ProgrammeCase& c) {
  testing::DrawSource draws(c.seed);
  BothForms forms;
  JointState& t = forms.tableau;
  const int n = c.genes + c.inputs;
  const int k = static_cast<int>(c.nullSpaceDims.size());
  t.geneCount = c.genes;
  t.variableCount = n;
  t.datasetCount = k;
  t.nullSpaceDims = c.nullSpaceDims;
  t.priorLinks = Matrix(n, n);
  t.coexpressionMatrix = Matrix(n, n);
  t.consensusNetwork = Matrix(n, n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const bool infeasible = i <= c.infeasibleRows;
      const double share = infeasible ? 0.9 : c.ruledOutShare;
      t.coexpressionMatrix(i, j) = draws.uniform() < share ? 0.0 : 0.3 + draws.uniform();
      if (draws.uniform() < c.fixedShare) t.priorLinks(i, j) = draws.normal();
      t.consensusNetwork(i, j) = draws.normal();
    }
  }
  for (int d = 0; d < k; ++d) {
    t.rightSingularVectors.push_back(orthonormalMatrix(n, draws));
    Matrix network(n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) network(i, j) = draws.normal();
    t.datasetNetworks.push_back(network);
    t.passRows.emplace_back(n, n);
  }
  forms.rowSpace = t;
  forms.rowSpace.form = ProgrammeForm::rowSpace;
  for (int d = 0; d < k; ++d) {
    keepRowSpaceColumns(forms.rowSpace.rightSingularVectors[static_cast<std::size_t>(d)],
                        c.nullSpaceDims[static_cast<std::size_t>(d)]);
  }
  return forms;
}

// Row i of dataset k after the tableau form's pass: J_k(i, j) + sum over t of Y(i, t) V(j, t).
std::vector<double> tableauRow(const JointState& t, int k, int i) {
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
void expectOptimalRow(const JointState& t, int k, int i, const std::vector<double>& row,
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

class BothFormsOfEveryProgramme : public ::testing::TestWithParam<ProgrammeCase> {};

TEST_P(BothFormsOfEveryProgramme, SameOptimumSameKeptRowsAndOptimalRows) {
  const ProgrammeCase& c = GetParam();
  BothForms forms = generate(c);
  const int n = forms.tableau.variableCount;
  RowProgrammeWorkspace workspace;
  int compared = 0;
  int kept = 0;
  int differentRows = 0;
  double largestDifference = 0.0;
  for (int k = 1; k <= forms.tableau.datasetCount; ++k) {
    const int rows = c.rowsSolved > 0 ? c.rowsSolved : n;
    for (int i = 1; i <= rows; ++i) {
      const RowProgrammeResult byTableau =
          solveRowProgramme(forms.tableau, k, i, workspace, nullptr);
      const RowProgrammeResult byRowSpace =
          solveRowProgramme(forms.rowSpace, k, i, workspace, nullptr);
      const bool tableauKept = byTableau.outcome == RowProgrammeOutcome::KeptNoFeasiblePoint ||
                               byTableau.outcome == RowProgrammeOutcome::KeptSolverFault;
      const bool rowSpaceKept = byRowSpace.outcome == RowProgrammeOutcome::KeptNoFeasiblePoint ||
                                byRowSpace.outcome == RowProgrammeOutcome::KeptSolverFault;
      ASSERT_EQ(tableauKept, rowSpaceKept) << "dataset " << k << " row " << i;
      ++compared;
      const std::vector<double> rowSpaceRow = [&] {
        std::vector<double> row(static_cast<std::size_t>(n));
        for (int j = 1; j <= n; ++j)
          row[static_cast<std::size_t>(j - 1)] =
              forms.rowSpace.passRows[static_cast<std::size_t>(k - 1)](i, j);
        return row;
      }();
      if (tableauKept) {
        ++kept;
        EXPECT_EQ(byRowSpace.returnCode, simplexInfeasible);
        for (int j = 1; j <= n; ++j) {
          EXPECT_EQ(rowSpaceRow[static_cast<std::size_t>(j - 1)],
                    forms.tableau.datasetNetworks[static_cast<std::size_t>(k - 1)](i, j));
        }
        continue;
      }
      EXPECT_EQ(byTableau.returnCode, simplexOptimal);
      EXPECT_EQ(byRowSpace.returnCode, simplexOptimal);
      ASSERT_NEAR(byRowSpace.objective, byTableau.objective,
                  tolerance * (1.0 + std::fabs(byTableau.objective)))
          << "dataset " << k << " row " << i;
      // Exact values where the row-space form sets them.
      for (int j = 1; j <= n; ++j) {
        if (forms.tableau.coexpressionMatrix(i, j) == 0.0) {
          EXPECT_EQ(rowSpaceRow[static_cast<std::size_t>(j - 1)], 0.0);
        } else if (forms.tableau.priorLinks(i, j) != 0.0) {
          EXPECT_EQ(rowSpaceRow[static_cast<std::size_t>(j - 1)], forms.tableau.priorLinks(i, j));
        }
      }
      const std::vector<double> byTableauRow = tableauRow(forms.tableau, k, i);
      expectOptimalRow(forms.tableau, k, i, byTableauRow, byTableau.objective, "tableau");
      expectOptimalRow(forms.tableau, k, i, rowSpaceRow, byRowSpace.objective, "row-space");
      double difference = 0.0;
      for (int j = 0; j < n; ++j) {
        difference = std::max(difference, std::fabs(byTableauRow[static_cast<std::size_t>(j)] -
                                                    rowSpaceRow[static_cast<std::size_t>(j)]));
      }
      // Two rows that are both optimal and differ show that the optimum is not unique; the
      // forms may then choose different ones.
      if (difference > tolerance * (1.0 + std::fabs(byTableau.objective))) ++differentRows;
      largestDifference = std::max(largestDifference, difference);
    }
  }
  if (c.infeasibleRows > 0) {
    EXPECT_GT(kept, 0) << "the infeasible rows were meant to be kept";
  }
  std::cout << c.name << ": " << compared << " programmes, " << kept << " rows kept in both, "
            << differentRows << " with two different optimal rows (largest difference "
            << largestDifference << ")\n";
}

const ProgrammeCase programmeCases[] = {
    {"N20K2", 19, 1, {14, 10}, 0.2, 0.1, 2, 0, 1},
    {"N20K3AllFree", 20, 0, {19, 5, 1}, 0.0, 0.0, 0, 0, 2},
    {"N60K3", 58, 2, {50, 40, 45}, 0.3, 0.05, 3, 0, 3},
    {"N120K2", 119, 1, {100, 95}, 0.4, 0.05, 2, 0, 4},
    {"N250K2", 249, 1, {230, 225}, 0.3, 0.02, 2, 12, 5},
};

INSTANTIATE_TEST_SUITE_P(Generated, BothFormsOfEveryProgramme, ::testing::ValuesIn(programmeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The words of the solver choice, both ways.
TEST(SolverChoiceNames, ReadBackToTheSameChoice) {
  for (const SolverChoice choice :
       {SolverChoice::automatic, SolverChoice::tableau, SolverChoice::rowSpace}) {
    EXPECT_EQ(parseSolverChoice(solverChoiceName(choice)), choice);
  }
  EXPECT_EQ(solverChoiceName(SolverChoice::rowSpace), "row-space");
  EXPECT_EQ(programmeFormName(ProgrammeForm::rowSpace), "row-space");
  EXPECT_EQ(programmeFormName(ProgrammeForm::tableau), "tableau");
  EXPECT_FALSE(parseSolverChoice("rowspace"));
  EXPECT_FALSE(parseSolverChoice(""));
}

// auto: tableau exactly when the largest programme, 2 Z + 2 (N - c_min), has at most 1000
// variables; a first block whose rank bound already passes the limit is decomposed thin.
TEST(ProgrammeFormChoice, AutoTakesTheTableauWhereEveryProgrammeFits) {
  struct Case {
    const char* name;
    int n;
    int firstPoints;
    int fewestFixed;
    std::vector<int> dims;
    DecompositionForm decomposition;
    ProgrammeForm form;
  };
  const Case cases[] = {
      {"250 genes, no prior: 4 N = 1000 fits", 250, 21, 0, {230, 250}, DecompositionForm::full,
       ProgrammeForm::tableau},
      {"260 genes, 21 points: Z >= 240 gives 480 + 520, which fits", 260, 21, 0, {240},
       DecompositionForm::full, ProgrammeForm::tableau},
      {"261 genes, 21 points: Z >= 241 gives 482 + 522", 261, 21, 0, {241},
       DecompositionForm::thin, ProgrammeForm::rowSpace},
      {"300 genes, 200 points, 50 fixed: bound 202 + 500 fits, exact Z 150 too", 300, 200, 50,
       {150}, DecompositionForm::full, ProgrammeForm::tableau},
      {"300 genes, 200 points, 50 fixed: exact Z 260 gives 520 + 500", 300, 200, 50, {150, 260},
       DecompositionForm::full, ProgrammeForm::rowSpace},
      {"no null space: no programme", 400, 500, 0, {0, 0}, DecompositionForm::full,
       ProgrammeForm::tableau},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecompositionForm decomposition =
        decompositionFor(SolverChoice::automatic, c.n, c.firstPoints, c.fewestFixed);
    EXPECT_EQ(decomposition, c.decomposition);
    EXPECT_EQ(programmeFormFor(SolverChoice::automatic, decomposition, c.n, c.dims, c.fewestFixed),
              c.form);
  }
  const std::vector<int> small{5};
  EXPECT_EQ(decompositionFor(SolverChoice::rowSpace, 10, 5, 0), DecompositionForm::thin);
  EXPECT_EQ(decompositionFor(SolverChoice::tableau, 2000, 5, 0), DecompositionForm::full);
  EXPECT_EQ(programmeFormFor(SolverChoice::rowSpace, DecompositionForm::full, 10, small, 0),
            ProgrammeForm::rowSpace);
  EXPECT_EQ(programmeFormFor(SolverChoice::tableau, DecompositionForm::full, 2000, small, 0),
            ProgrammeForm::tableau);
}

}  // namespace
}  // namespace kintrace
