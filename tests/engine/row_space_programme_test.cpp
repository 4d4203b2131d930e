// The row-space programme is the tableau programme written in other unknowns: on generated
// programmes (orthonormal V, ruled-out and fixed links, rows no point of the family can meet)
// both forms report the same optimum, keep the same rows and return the same optimal rows
// (both_forms.h); and the solver choice's words and auto's rule.
#include "engine/row_space_programme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/programme_form.h"
#include "both_forms.h"
#include "test_support/linear_dynamics_file.h"

namespace kintrace {
namespace {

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

// One generated run in the tableau form: orthonormal V_k, normal J_k and Jc, a share of the links
// ruled out and of the others fixed, and the first `infeasibleRows` rows with 90 % of their links
// ruled out, more than the null space can meet.
JointState generate(const ProgrammeCase& c) {
  testing::DrawSource draws(c.seed);
  JointState t;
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
  return t;
}

class BothFormsOfEveryProgramme : public ::testing::TestWithParam<ProgrammeCase> {};

TEST_P(BothFormsOfEveryProgramme, SameOptimumSameKeptRowsAndOptimalRows) {
  const ProgrammeCase& c = GetParam();
  JointState run = generate(c);
  testing::FormComparison seen;
  testing::compareBothForms(run, c.rowsSolved, seen);
  if (c.infeasibleRows > 0) {
    EXPECT_GT(seen.kept, 0) << "the infeasible rows were meant to be kept";
  }
  EXPECT_EQ(seen.keptByTableauOnly, 0);
  // Generic data: every optimum is unique, so the rows agree.
  EXPECT_EQ(seen.differentRows, 0) << "largest difference " << seen.largestDifference;
  std::cout << c.name << ": " << seen.compared << " programmes, " << seen.kept
            << " rows kept in both, largest difference of a link " << seen.largestDifference
            << "\n";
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
