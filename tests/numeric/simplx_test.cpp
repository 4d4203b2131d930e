/*
 * Checks the simplx solver in three ways: against small programmes solved by hand, against GLPK on
 * seeded random programmes, and through direct calls that look at warnings, the work row and reuse
 * of storage. A programme starts as a plain LinearProgramme, is turned into a tableau, and is
 * solved in place. The checks then read the optimum from a(1, 1) and the point from column 1
 * through the basic list. The description itself is not altered by the solve, so a returned basis
 * can be tested against the original rows.
 */
#include "numeric/simplx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/linear_programme.h"
#include "support/lp_reference.h"
#include "support/recording_sink.h"

#include "test_support/case_name.h"

namespace kintrace {
namespace {

using testing::caseName;

using testing::LinearProgramme;
using testing::RecordingSink;

// Builds a programme from its rows listed in solver order ("<=", then ">=", then "=").
LinearProgramme programme(int lessEqual, int greaterEqual, int equality, std::vector<double> objective,
                          std::vector<std::vector<double>> rows, std::vector<double> rhs) {
  // The three counts are stored as given, while constraintCount() comes from the rows, so they
  // must add up to rows.size(). Each row needs as many coefficients as the objective, because
  // toTableau reads that many from it. The size of the objective is taken before the vector is
  // moved from.
  LinearProgramme lp;
  lp.variableCount = static_cast<int>(objective.size());
  lp.lessEqualCount = lessEqual;
  lp.greaterEqualCount = greaterEqual;
  lp.equalityCount = equality;
  lp.objective = std::move(objective);
  lp.rows = std::move(rows);
  lp.rhs = std::move(rhs);
  return lp;
}

// What one run leaves behind. The lists and the tableau belong together: basicList[i] names the
// variable whose value stands in row i + 2, column 1.
struct Solved {
  SimplexOutcome returnCode = static_cast<SimplexOutcome>(99);  // none of the outcomes
  Tableau tableau;
  std::vector<int> nonBasicList;
  std::vector<int> basicList;
  int pivotCount = 0;
  std::vector<std::string> warnings;
};

// Takes the claimed counts apart from the programme, so that a test can pass counts that disagree
// with its rows. The total m still comes from the rows. Each call builds its own tableau, which
// simplx overwrites, so the same programme can be solved again.
Solved solve(const LinearProgramme& lp, int m1, int m2, int m3) {
  Solved result;
  result.tableau = testing::toTableau(lp);
  SimplexWorkspace work;
  RecordingSink sink;
  simplx(result.tableau, lp.constraintCount(), lp.variableCount, m1, m2, m3, result.returnCode,
         result.nonBasicList, result.basicList, work, &sink);
  result.pivotCount = work.pivotCount;
  result.warnings = sink.messages;
  return result;
}

Solved solve(const LinearProgramme& lp) {
  return solve(lp, lp.lessEqualCount, lp.greaterEqualCount, lp.equalityCount);
}

// Every variable 1..n + m appears exactly once across the two lists.
void expectListsPartitionVariables(const Solved& s, int n, int m) {
  // Sorting the joined lists exposes a missing, repeated or out-of-range number in one comparison.
  // With n = 2 and m = 3 the result must be 1, 2, 3, 4, 5, where 3 to 5 are the variables
  // belonging to the constraints.
  std::vector<int> all = s.nonBasicList;
  all.insert(all.end(), s.basicList.begin(), s.basicList.end());
  std::sort(all.begin(), all.end());
  std::vector<int> expected(static_cast<std::size_t>(n + m));
  for (int k = 0; k < n + m; ++k) expected[k] = k + 1;
  EXPECT_EQ(all, expected);
}

struct CatalogueCase {
  std::string name;
  LinearProgramme lp;
  SimplexOutcome returnCode;
  double optimum;             // checked when returnCode is SimplexOutcome::optimal
  std::vector<double> point;  // the unique optimal x, when non-empty
};

// Small programmes whose outcome is worked out by hand.
std::vector<CatalogueCase> catalogue() {
  // Minimisation is written as maximising the negated cost: GreaterEqualMinimisation meets both
  // rows at (1.6, 1.2), since 1.6 + 2.4 = 4 and 4.8 + 1.2 = 6, giving -2.8.
  // ContradictoryEqualities adds up to 0 = 2. In UnboundedFromSlackBasis x1 - x2 <= 1 lets both
  // variables grow together. TinyObjectiveEntryNeverEnters expects 0 although x1 = 1 would earn
  // 1e-11, because so small a cost is treated as zero.
  return {
      {"LessEqualOnly",
       programme(3, 0, 0, {3, 2}, {{1, 1}, {1, 3}, {1, 0}}, {4, 6, 3}),
       SimplexOutcome::optimal, 11.0, {3, 1}},
      {"GreaterEqualMinimisation",
       programme(0, 2, 0, {-1, -1}, {{1, 2}, {3, 1}}, {4, 6}),
       SimplexOutcome::optimal, -2.8, {1.6, 1.2}},
      {"EqualitiesOnly",
       programme(0, 0, 2, {1, 2, 3}, {{1, 1, 1}, {1, -1, 0}}, {1, 0}),
       SimplexOutcome::optimal, 3.0, {0, 0, 1}},
      {"AllThreeKinds",
       programme(1, 1, 1, {2, 1}, {{1, 1}, {0, 1}, {1, -1}}, {5, 1, 1}),
       SimplexOutcome::optimal, 8.0, {3, 2}},
      {"GreaterEqualRowBindsAtOptimum",
       programme(1, 1, 0, {-1}, {{1}, {1}}, {5, 2}),
       SimplexOutcome::optimal, -2.0, {2}},
      {"DegenerateVertex",
       programme(3, 0, 0, {1, 1}, {{1, 0}, {0, 1}, {1, 1}}, {1, 1, 2}),
       SimplexOutcome::optimal, 2.0, {1, 1}},
      {"ZeroRightHandSideEquality",
       programme(1, 0, 1, {1, 1}, {{1, 0}, {1, -1}}, {2, 0}),
       SimplexOutcome::optimal, 4.0, {2, 2}},
      {"RedundantEqualities",
       programme(0, 0, 2, {1, 0}, {{1, 1}, {2, 2}}, {2, 4}),
       SimplexOutcome::optimal, 2.0, {2, 0}},
      {"NoConstraints", programme(0, 0, 0, {-1, -2}, {}, {}), SimplexOutcome::optimal, 0.0, {0, 0}},
      {"TinyObjectiveEntryNeverEnters",
       programme(1, 0, 0, {1e-11}, {{1}}, {1}),
       SimplexOutcome::optimal, 0.0, {0}},
      {"ContradictoryKinds",
       programme(1, 1, 0, {1, 1}, {{1, 1}, {1, 1}}, {1, 2}),
       SimplexOutcome::infeasible, 0.0, {}},
      {"ContradictoryEqualities",
       programme(0, 0, 2, {1, 1}, {{1, -1}, {-1, 1}}, {1, 1}),
       SimplexOutcome::infeasible, 0.0, {}},
      {"UnboundedFromSlackBasis",
       programme(1, 0, 0, {1, 0}, {{1, -1}}, {1}),
       SimplexOutcome::unbounded, 0.0, {}},
      {"UnboundedAfterPhaseOne",
       programme(0, 0, 1, {0, 1}, {{1, -1}}, {1}),
       SimplexOutcome::unbounded, 0.0, {}},
      // The only limit on x1 has a pivot entry of -1e-11, which counts as zero.
      {"TinyPivotEntryCountsAsZero",
       programme(1, 0, 0, {1}, {{1e-11}}, {1}),
       SimplexOutcome::unbounded, 0.0, {}},
  };
}

class SimplexCatalogue : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(SimplexCatalogue, ReachesTheHandComputedOutcome) {
  const CatalogueCase& c = GetParam();
  const Solved s = solve(c.lp);
  EXPECT_TRUE(s.warnings.empty());
  // Stops here on a wrong outcome, since the checks below depend on which outcome was reached.
  ASSERT_EQ(s.returnCode, c.returnCode);
  // Runs before the early return, so infeasible and unbounded results must also leave complete
  // lists.
  expectListsPartitionVariables(s, c.lp.variableCount, c.lp.constraintCount());
  if (c.returnCode != SimplexOutcome::optimal) return;
  // The tolerance has to stay below 1e-11, or the tiny objective case would pass even if x1 had
  // entered the basis.
  EXPECT_NEAR(s.tableau.at(1, 1), c.optimum, 1e-12);
  EXPECT_TRUE(testing::basisIsFeasible(c.lp, s.tableau, s.basicList, 1e-12));
  if (!c.point.empty()) {
    const std::vector<double> x =
        testing::structuralValues(s.tableau, c.lp.variableCount, s.basicList);
    for (std::size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], c.point[k], 1e-12) << "x" << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(HandSolved, SimplexCatalogue, ::testing::ValuesIn(catalogue()),
                         caseName<CatalogueCase>);

// With no ">=" or "=" rows the slack basis is a feasible start and phase 1 has nothing to do, so
// row m + 2 = 5 must keep its contents. The test calls simplx directly because solve() offers no
// way to fill that row first.
TEST(Simplx, LessEqualOnlyProgrammeLeavesTheWorkRowUntouched) {
  const LinearProgramme lp = programme(3, 0, 0, {3, 2}, {{1, 1}, {1, 3}, {1, 0}}, {4, 6, 3});
  Tableau a = testing::toTableau(lp);
  // Fills all n + 1 = 3 columns with 8, 9 and 10, distinct and non-zero, so that clearing or
  // overwriting any of them shows.
  for (int k = 1; k <= 3; ++k) a.at(5, k) = 7.0 + k;
  SimplexWorkspace work;
  SimplexOutcome code = static_cast<SimplexOutcome>(99);
  std::vector<int> nonBasic, basic;
  simplx(a, 3, 2, 3, 0, 0, code, nonBasic, basic, work, nullptr);
  ASSERT_EQ(code, SimplexOutcome::optimal);
  EXPECT_EQ(a.at(1, 1), 11.0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(a.at(5, k), 7.0 + k);
}

// After phase 1 an artificial variable basic at level zero leaves only when the largest-magnitude
// candidate entry of its row is positive and above the tolerance.
struct ArtificialCase {
  std::string name;
  LinearProgramme lp;
  // Expected final basis, one entry per row. Numbers above the variable count are artificial
  // variables: with three variables, {4, 5, 6} means that none of them left.
  std::vector<int> basicList;
};

class ZeroLevelArtificial : public ::testing::TestWithParam<ArtificialCase> {};

// Every case has zero right-hand sides and a cost of -1 on each variable, so the optimum is 0
// whether or not a pivot takes place. Only the basic list tells the two apart.
TEST_P(ZeroLevelArtificial, LeavesOnlyOnAPositiveLargestEntry) {
  const ArtificialCase& c = GetParam();
  const Solved s = solve(c.lp);
  ASSERT_EQ(s.returnCode, SimplexOutcome::optimal);
  EXPECT_EQ(s.tableau.at(1, 1), 0.0);
  EXPECT_EQ(s.basicList, c.basicList);
  EXPECT_TRUE(testing::basisIsFeasible(c.lp, s.tableau, s.basicList, 1e-12));
}

// Programme rows have the opposite sign to the tableau rows, because toTableau negates them. In
// the last case -1e-11 becomes +1e-11, which is positive but within the tolerance, so artificial
// variable 3 remains basic.
INSTANTIATE_TEST_SUITE_P(
    PhaseOneEnd, ZeroLevelArtificial,
    ::testing::Values(
        // Rows of the tableau read (-3, 2, 2), (2, -3, 2), (2, 2, -3): their sum is positive, so
        // the auxiliary objective is already at its optimum, and each row's largest entry is -3.
        ArtificialCase{"NegativeLargestEntryStays",
                       programme(0, 0, 3, {-1, -1, -1},
                                 {{3, -2, -2}, {-2, 3, -2}, {-2, -2, 3}}, {0, 0, 0}),
                       {4, 5, 6}},
        // Tableau row (1, 2): x2 replaces the artificial variable at level zero.
        ArtificialCase{"PositiveLargestEntryPivotsOut",
                       programme(0, 0, 1, {-1, -1}, {{-1, -2}}, {0}), {2}},
        ArtificialCase{"EntryWithinToleranceStays",
                       programme(0, 0, 1, {-1, -1}, {{-1e-11, 0}}, {0}), {3}}),
    caseName<ArtificialCase>);

TEST(SimplxWarnings, ConstraintCountsThatDoNotAddUpAreReportedAndSolved) {
  // m = 2 both times; the first claims one row, the second three.
  const LinearProgramme le = programme(2, 0, 0, {1, 1}, {{1, 0}, {0, 1}}, {1, 2});
  // The optimum 3 = 1 + 2 needs both bounds in force, so the row left out of the claimed counts
  // must still limit x2.
  const Solved tooFew = solve(le, 1, 0, 0);
  EXPECT_EQ(tooFew.warnings, std::vector<std::string>{"bad input constraint counts in simplx"});
  ASSERT_EQ(tooFew.returnCode, SimplexOutcome::optimal);
  EXPECT_EQ(tooFew.tableau.at(1, 1), 3.0);

  // Minimises x1 + x2 with both at least 1. Reaching -2 shows that the two real rows are honoured
  // although a third is claimed.
  const LinearProgramme ge = programme(0, 2, 0, {-1, -1}, {{1, 0}, {0, 1}}, {1, 1});
  const Solved tooMany = solve(ge, 0, 3, 0);
  EXPECT_EQ(tooMany.warnings, std::vector<std::string>{"bad input constraint counts in simplx"});
  ASSERT_EQ(tooMany.returnCode, SimplexOutcome::optimal);
  EXPECT_EQ(tooMany.tableau.at(1, 1), -2.0);
}

TEST(SimplxWarnings, EachNegativeRightHandSideIsReportedAndTheDataUsedAsGiven) {
  // x1 <= -1, x2 <= 1, x3 <= -2: two faulty rows, two messages. The solver starts from the slack
  // basis as it is: x1 enters against row 1 (ratio -1), then x2 against row 2; x3 costs nothing
  // and stays at 0, leaving x = (-1, 1, 0) at objective x1 + x2 = 0.
  const LinearProgramme lp =
      programme(3, 0, 0, {1, 1, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {-1, 1, -2});
  const Solved s = solve(lp);
  EXPECT_EQ(s.warnings, std::vector<std::string>(2, "bad input tableau in simplx"));
  ASSERT_EQ(s.returnCode, SimplexOutcome::optimal);
  EXPECT_EQ(s.tableau.at(1, 1), 0.0);
  // The point is read directly rather than through basisIsFeasible, which would reject it: x1 is
  // negative and row 3 would read 0 <= -2.
  const std::vector<double> x = testing::structuralValues(s.tableau, 3, s.basicList);
  EXPECT_EQ(x[0], -1.0);
  EXPECT_EQ(x[1], 1.0);
}

// Compares simplx with GLPK on `lp`: same outcome, same optimum, and a feasible returned basis.
void expectAgreesWithGlpk(const LinearProgramme& lp, const std::string& label) {
  // Tags each failure below with the programme's label, including one raised inside solveWithGlpk.
  // A failed ASSERT returns from this helper only, so the caller's loop goes on to the next
  // programme.
  SCOPED_TRACE(label);
  const testing::ReferenceSolution reference = testing::solveWithGlpk(lp);
  const Solved s = solve(lp);
  EXPECT_TRUE(s.warnings.empty());
  ASSERT_EQ(s.returnCode, reference.returnCode);
  expectListsPartitionVariables(s, lp.variableCount, lp.constraintCount());
  if (reference.returnCode != SimplexOutcome::optimal) return;
  // The allowed error grows with the optimum: about 1e-8 near zero, about 1e-5 at 1000. Bases are
  // not compared with GLPK's, because tied optima can be reached at different vertices.
  EXPECT_NEAR(s.tableau.at(1, 1), reference.optimum, 1e-8 * (1.0 + std::fabs(reference.optimum)));
  EXPECT_TRUE(testing::basisIsFeasible(lp, s.tableau, s.basicList));
}

TEST(SimplxAgainstGlpk, NetworkShapedEqualityProgrammes) {
  // One generator runs through all shapes, so each repeat gets a new programme, and adding or
  // reordering shapes changes those drawn afterwards.
  std::mt19937_64 rng(20261215);
  struct Shape {
    int n, z, fixed;
  };
  // Sizes run from 3 constraints to 40. A shape gives 2z + 2(n - fixed) variables, so {6, 5, 2}
  // has 10 + 8 = 18 and {40, 32, 0} has 144.
  const Shape shapes[] = {{3, 2, 0}, {5, 1, 0}, {6, 5, 2}, {10, 8, 0},
                          {12, 10, 4}, {20, 16, 0}, {30, 24, 6}, {40, 32, 0}};
  for (const Shape& shape : shapes) {
    for (int repeat = 0; repeat < 4; ++repeat) {
      const LinearProgramme lp = testing::makeNetworkProgramme(shape.n, shape.z, shape.fixed, rng);
      expectAgreesWithGlpk(lp, "N=" + std::to_string(shape.n) + " Z=" + std::to_string(shape.z) +
                                   " fixed=" + std::to_string(shape.fixed) +
                                   " repeat=" + std::to_string(repeat));
    }
  }
}

// A random programme with all three kinds of row that has the feasible point x0 by construction.
// Small integer data make degenerate vertices and tied ratios common. A row whose right-hand side
// comes out negative is negated, which turns "<=" into ">=" and back.
LinearProgramme randomMixedProgramme(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> count(0, 4);
  std::uniform_int_distribution<int> variables(1, 7);
  std::uniform_int_distribution<int> coefficient(-3, 3);
  std::uniform_int_distribution<int> slack(0, 2);
  std::uniform_int_distribution<int> point(0, 2);
  std::bernoulli_distribution addBound(0.7);
  const int n = variables(rng);
  std::vector<double> x0(static_cast<std::size_t>(n));
  for (double& x : x0) x = point(rng);

  struct Row {
    std::vector<double> a;
    double b;
    int kind;  // 0 "<=", 1 ">=", 2 "="
  };
  std::vector<Row> rows;
  auto addRow = [&](int kind, std::vector<double> a) {
    double ax = 0.0;
    for (int k = 0; k < n; ++k) ax += a[k] * x0[k];
    // Slack is added for "<=" and subtracted for ">=", so x0 satisfies the row either way, and a
    // slack of 0 makes it tight there. For a = (2, -3) and x0 = (1, 2), ax is -4; a "<=" row with
    // slack 1 gets b = -3 and is later stored as -2 x1 + 3 x2 >= 3, where x0 gives 4.
    const double b = kind == 0 ? ax + slack(rng) : kind == 1 ? ax - slack(rng) : ax;
    rows.push_back({std::move(a), b, kind});
  };
  for (int kind = 0; kind < 3; ++kind) {
    const int rowsOfKind = count(rng);
    for (int r = 0; r < rowsOfKind; ++r) {
      std::vector<double> a(static_cast<std::size_t>(n));
      for (double& x : a) x = coefficient(rng);
      addRow(kind, std::move(a));
    }
  }
  // Limits the sum of all variables, which rules out an unbounded outcome whenever the row is
  // added. Without it, unbounded programmes remain possible.
  if (addBound(rng)) addRow(0, std::vector<double>(static_cast<std::size_t>(n), 1.0));
  for (Row& row : rows) {
    // The solver warns about a negative right-hand side, and expectAgreesWithGlpk requires that
    // there be no warnings.
    if (row.b >= 0.0) continue;
    row.b = -row.b;
    for (double& x : row.a) x = -x;
    if (row.kind != 2) row.kind = 1 - row.kind;
  }
  // Must follow the negation, which changes kinds. The tableau, the solver and the GLPK reference
  // all tell a row's kind from its position and the counts, so the order has to be "<=", ">=",
  // "=".
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& p, const Row& q) { return p.kind < q.kind; });

  LinearProgramme lp;
  lp.variableCount = n;
  for (int k = 0; k < n; ++k) lp.objective.push_back(coefficient(rng));
  for (const Row& row : rows) {
    (row.kind == 0 ? lp.lessEqualCount : row.kind == 1 ? lp.greaterEqualCount : lp.equalityCount)++;
    lp.rows.push_back(row.a);
    lp.rhs.push_back(row.b);
  }
  return lp;
}

// Every programme has a feasible point, so the outcomes to agree on are optimal and unbounded;
// infeasible ones are left to the catalogue.
TEST(SimplxAgainstGlpk, RandomMixedProgrammes) {
  std::mt19937_64 rng(7);
  for (int trial = 0; trial < 400; ++trial) {
    expectAgreesWithGlpk(randomMixedProgramme(rng), "trial " + std::to_string(trial));
  }
}

TEST(Simplx, ReusedWorkspaceAndTableauGiveTheSameResultAsFreshOnes) {
  std::mt19937_64 rng(3);
  Tableau reused;
  SimplexWorkspace work;
  std::vector<int> nonBasic, basic;
  for (int shape = 0; shape < 3; ++shape) {
    // The sizes go 6, 12, 6, so the storage first grows and is then used for a smaller problem,
    // when values left from the larger one could do harm.
    const int n = shape == 1 ? 12 : 6;
    const LinearProgramme lp = testing::makeNetworkProgramme(n, n - 2, 0, rng);
    const Tableau fresh = testing::toTableau(lp);
    // Every entry is copied after the reset, work row included, so both runs start from equal
    // tableaus.
    reused.reset(fresh.rowCount(), fresh.columnCount());
    for (int j = 1; j <= fresh.columnCount(); ++j) {
      for (int i = 1; i <= fresh.rowCount(); ++i) reused.at(i, j) = fresh.at(i, j);
    }
    SimplexOutcome code = static_cast<SimplexOutcome>(99);
    simplx(reused, n, lp.variableCount, 0, 0, n, code, nonBasic, basic, work, nullptr);
    const Solved s = solve(lp);
    ASSERT_EQ(code, s.returnCode);
    // Lists and optimum are compared exactly, without a tolerance: the same input must lead to the
    // same arithmetic whatever the workspace held before.
    EXPECT_EQ(basic, s.basicList);
    EXPECT_EQ(nonBasic, s.nonBasicList);
    EXPECT_EQ(reused.at(1, 1), s.tableau.at(1, 1));
  }
}

}  // namespace
}  // namespace kintrace
