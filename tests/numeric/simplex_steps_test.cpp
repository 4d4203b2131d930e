#include "numeric/simplex_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "numeric/column_pairs.h"
#include "numeric/deferred_columns.h"
#include "numeric/pair_multipliers.h"
#include "numeric/vector_kernel.h"
#include "numeric/simplx.h"
#include "support/supported_kernels.h"
#include "test_support/case_name.h"

namespace kintrace {
namespace {

using testing::forEachSupportedKernel;

using testing::caseName;

// ---- pickEnteringColumn -------------------------------------------------------------------

struct EnteringCase {
  std::string name;
  std::vector<double> entries;  // entries of the chosen row for variables 1..n
  std::vector<int> candidates;
  bool byMagnitude;
  int kp;
  double bmax;
};

class PickEnteringColumn : public ::testing::TestWithParam<EnteringCase> {};

TEST_P(PickEnteringColumn, ChoosesByTheRuleOfItsMode) {
  const EnteringCase& c = GetParam();
  const int n = static_cast<int>(c.entries.size());
  // The row looked at is tableau row 3; rows 1, 2 and 4 hold larger decoys.
  Tableau a(4, n + 1);
  for (int k = 1; k <= n; ++k) {
    a.at(3, k + 1) = c.entries[k - 1];
    a.at(1, k + 1) = a.at(2, k + 1) = a.at(4, k + 1) = 100.0 * k;
  }
  a.at(3, 1) = 1000.0;
  int kp = 7;
  double bmax = -1.0;
  pickEnteringColumn(a, 3, c.candidates, c.byMagnitude, kp, bmax);
  EXPECT_EQ(kp, c.kp);
  EXPECT_EQ(bmax, c.bmax);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickEnteringColumn,
    ::testing::Values(
        EnteringCase{"LargestValueWins", {1, 5, 3, 4}, {1, 2, 3, 4}, false, 2, 5},
        EnteringCase{"ValueModeIgnoresMagnitude", {1, -6, 3, 5}, {1, 2, 3, 4}, false, 4, 5},
        EnteringCase{"TieKeepsTheEarlierInTheList", {1, 5, 3, 5}, {4, 3, 2, 1}, false, 4, 5},
        EnteringCase{"OnlyListedColumnsCount", {9, 1, 2}, {2, 3}, false, 3, 2},
        EnteringCase{"AllNegativeStillPicksTheLargest", {-3, -1, -2}, {1, 2, 3}, false, 2, -1},
        EnteringCase{"MagnitudeReturnsTheSignedEntry", {1, -6, 3, 5}, {1, 2, 3, 4}, true, 2, -6},
        EnteringCase{"MagnitudeTieKeepsTheEarlier", {6, -6}, {2, 1}, true, 2, -6},
        EnteringCase{"EmptyListLeavesKpAndGivesZero", {4, 5}, {}, false, 7, 0}),
    caseName<EnteringCase>);

// The vector search over a held row gives what the candidate-by-candidate rule gives, bit for
// bit, on every kernel, when the non-candidates hold NaN: ties, zeros of both signs, infinities,
// NaN candidates (first or later), rows of odd lengths and a largest entry past the last full
// vector.
struct HeldRowCase {
  std::string name;
  std::vector<double> entries;  // variables 1..n
  std::vector<int> retired;     // variables that are no candidates (their entries become NaN)
};

class PickEnteringColumnInHeldRow : public ::testing::TestWithParam<HeldRowCase> {};

TEST_P(PickEnteringColumnInHeldRow, MatchesTheSequentialRule) {
  const HeldRowCase& c = GetParam();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int n = static_cast<int>(c.entries.size());
  std::vector<double> row(c.entries.size() + 1, 123.0);  // variable 0, the constants, is no candidate
  std::vector<int> candidates;
  for (int k = 1; k <= n; ++k) {
    const bool retired = std::find(c.retired.begin(), c.retired.end(), k) != c.retired.end();
    row[static_cast<std::size_t>(k)] = retired ? nan : c.entries[static_cast<std::size_t>(k - 1)];
    if (!retired) candidates.push_back(k);
  }
  int expectedKp = -5;
  double expectedBmax = -7.0;
  pickEnteringColumn(row, candidates, false, expectedKp, expectedBmax);
  forEachSupportedKernel([&](VectorKernel) {
    int kp = -5;
    double bmax = -7.0;
    pickEnteringColumnInHeldRow(row, candidates, kp, bmax);
    EXPECT_EQ(kp, expectedKp);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(bmax), std::bit_cast<std::uint64_t>(expectedBmax));
  });
}

std::vector<HeldRowCase> heldRowCases() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  std::vector<HeldRowCase> cases = {
      {"LargestInTheMiddle", {1, 5, 3, 4, 2, 0, -1, 2, 3}, {}},
      {"TieKeepsTheFirst", {1, 5, 3, 5, 2, 5, 0, 1, 5}, {}},
      {"RetiredLargestIsPassedBy", {1, 9, 3, 4, 2, 9, 0, 1}, {2, 6}},
      {"FirstCandidateRetiredTwice", {9, 9, 3, 4, 2, 1, 0, 3, 3}, {1, 2}},
      {"NegativeZeroBeforePositiveZero", {-1, -0.0, 0.0, -2}, {}},
      {"PositiveZeroBeforeNegativeZero", {-1, 0.0, -0.0, -2, -3, -4, -5, -6, -7}, {}},
      {"InfinityWins", {1, inf, 3, inf, 2, 1, 0, 1, 2, 3, 4}, {}},
      {"AllMinusInfinity", {-inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf}, {3}},
      {"FirstCandidateNaN", {nan, 5, 3, 9, 2}, {}},
      {"FirstCandidateNaNAfterRetired", {9, nan, 3, 9, 2}, {1}},
      {"LaterNaNsNeverWin", {1, nan, 3, nan, 2, nan, 0, nan, 3, nan}, {}},
      {"MinusInfinityThenNaNs", {-inf, nan, nan, nan, nan, nan, nan, nan, nan}, {}},
      {"SubnormalDifference", {tiny, 2 * tiny, 0.0, tiny, 2 * tiny, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
      {"SingleCandidate", {4}, {}},
      {"EveryCandidateRetired", {1, 2, 3}, {1, 2, 3}},
  };
  // Long rows with the largest entry near the end, past every full vector.
  std::vector<double> longRow(37);
  for (std::size_t k = 0; k < longRow.size(); ++k) longRow[k] = std::sin(static_cast<double>(k));
  longRow[36] = 2.0;
  cases.push_back({"LargestInTheLastPartialVector", longRow, {}});
  longRow[36] = -2.0;
  longRow[20] = 2.0;
  longRow[30] = 2.0;
  cases.push_back({"TieAcrossVectors", longRow, {21}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, PickEnteringColumnInHeldRow, ::testing::ValuesIn(heldRowCases()),
                         caseName<HeldRowCase>);

// ---- pickPivotRow ---------------------------------------------------------------------------

struct PivotRowCase {
  std::string name;
  std::vector<double> constants;           // right-hand sides of constraints 1..m
  std::vector<std::vector<double>> rows;   // entries of constraints 1..m for variables 1..n
  int kp;
  int ip;
};

class PickPivotRow : public ::testing::TestWithParam<PivotRowCase> {};

TEST_P(PickPivotRow, TakesTheSmallestRatioWithLexicographicTies) {
  const PivotRowCase& c = GetParam();
  const int m = static_cast<int>(c.rows.size());
  const int n = static_cast<int>(c.rows[0].size());
  Tableau a(m + 2, n + 1);
  // Objective and work rows carry a ratio of 0 that would win if they were considered.
  for (int k = 1; k <= n; ++k) a.at(1, k + 1) = a.at(m + 2, k + 1) = -5.0;
  for (int i = 1; i <= m; ++i) {
    a.at(i + 1, 1) = c.constants[i - 1];
    for (int k = 1; k <= n; ++k) a.at(i + 1, k + 1) = c.rows[i - 1][k - 1];
  }
  EXPECT_EQ(pickPivotRow(a, m, n, c.kp), c.ip);

  // The paired layout's ratio test (every column its own, nothing recorded) on every kernel.
  std::vector<char> roles(static_cast<std::size_t>(n) + 1, ownColumn);
  DeferredColumns deferred;
  deferred.reset(m + 2, m, n, defaultRecordedStepLimit, 1);
  PivotScratch scratch;
  forEachSupportedKernel([&](VectorKernel) {
    int lateReads = 0;
    int retiredReads = 0;
    EXPECT_EQ(pickPivotRow(a, m, n, c.kp, roles, deferred, scratch, lateReads, retiredReads), c.ip);
  });
}

// A column of 19 constraints (past two full vectors of eight) whose ratios are `ratios` at the
// given constraints (pivot-column entry -1, constant ratio) and not limiting elsewhere.
PivotRowCase longColumnCase(std::string name, std::vector<std::pair<int, double>> ratios, int ip) {
  const int m = 19;
  PivotRowCase c{std::move(name), std::vector<double>(m, 1.0),
                 std::vector<std::vector<double>>(m, std::vector<double>{0.5, 0.0}), 1, ip};
  for (const auto& [row, ratio] : ratios) {
    c.constants[static_cast<std::size_t>(row - 1)] = ratio;
    c.rows[static_cast<std::size_t>(row - 1)][0] = -1.0;
  }
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickPivotRow,
    ::testing::Values(
        // Ratios 2, 2, 1, 6.
        PivotRowCase{"SmallestRatio", {4, 2, 3, 6}, {{-2}, {-1}, {-3}, {-1}}, 1, 3},
        // Constraint 1 has ratio 0 but an entry of only -1e-11; constraint 3 a positive entry.
        PivotRowCase{"EntriesAboveMinusToleranceAreIgnored", {0, 1, 0}, {{-1e-11}, {-1}, {5}}, 1, 2},
        PivotRowCase{"NoEligibleRowGivesZero", {1, 1, 1}, {{0}, {2}, {-1e-10}}, 1, 0},
        // Both ratios are 1. Column 2 ties (-1 and -1); column 3 decides (3 against 1) for
        // constraint 2; column 4 would decide the other way (0 against 5) but is never reached.
        PivotRowCase{"TieDecidedByTheFirstDifferingColumn",
                     {1, 2}, {{-1, -1, 3, 0}, {-2, -2, 2, 10}}, 1, 2},
        PivotRowCase{"TieDecidedForTheEarlierRowWhenItsRatioIsSmaller",
                     {2, 1}, {{-2, -2, 2, 10}, {-1, -1, 3, 0}}, 1, 1},
        PivotRowCase{"FullTieKeepsTheEarlierRow", {3, 3}, {{-1, 2, -4}, {-1, 2, -4}}, 1, 1},
        PivotRowCase{"EnteringColumnOtherThanTheFirst",
                     {1, 4, 1}, {{7, -1}, {7, -1}, {7, 0}}, 2, 1},
        // Constraints 1 and 2 tie at ratio 3 (the tie-break would pick 2), constraint 3 has 1.
        PivotRowCase{"TieOfALargerRatioIsDisplaced",
                     {3, 6, 1}, {{-1, -1}, {-2, -3}, {-1, 0}}, 1, 3},
        // Ratios +0.0 (-0.0 / -1) and -0.0 (+0.0 / -1) tie; column 3 decides for constraint 2.
        PivotRowCase{"ZerosOfBothSignsTie", {0.0, -0.0}, {{-1, 1}, {-1, 0}}, 1, 2},
        // A NaN ratio of the first limiting constraint is kept: nothing compares below a NaN.
        PivotRowCase{"FirstRatioNaNIsKept",
                     {std::numeric_limits<double>::quiet_NaN(), 1, 2}, {{-1}, {-1}, {-1}}, 1, 1},
        // A later NaN ratio never wins nor ties.
        PivotRowCase{"LaterRatioNaNIsPassedBy",
                     {5, std::numeric_limits<double>::quiet_NaN(), 2}, {{-1}, {-1}, {-1}}, 1, 3},
        PivotRowCase{"InfiniteRatioIsTheOnlyOne",
                     {std::numeric_limits<double>::infinity(), 0}, {{-1}, {1}}, 1, 1},
        longColumnCase("SmallestInTheLastPartialVector", {{2, 5.0}, {9, 4.0}, {18, 3.0}}, 18),
        longColumnCase("SmallestInTheFirstVector", {{3, 1.0}, {11, 2.0}, {19, 1.5}}, 3),
        // Equal ratios in the first and last vector: the full tie keeps the earlier constraint.
        longColumnCase("TieAcrossVectors", {{4, 2.0}, {12, 7.0}, {19, 2.0}}, 4),
        longColumnCase("OnlyTheLastConstraintLimits", {{19, 9.0}}, 19)),
    caseName<PivotRowCase>);

// ---- pairMultipliers ------------------------------------------------------------------------

struct PairMultipliersCase {
  std::string name;
  std::string roles;  // per variable 0..n: 'o' own, 's' stored, 'd' derived
  std::vector<double> multipliers;  // as the step finds them, variables 0..n
  double piv;
  std::vector<double> recordAfter;  // expected multipliers afterwards (entry 0 left alone)
  std::vector<double> rowAfter;     // expected rowMultipliers, entries 1..n (entry 0 unwritten)
  std::vector<int> splits;
};

class PairMultipliers : public ::testing::TestWithParam<PairMultipliersCase> {};

TEST_P(PairMultipliers, SplitTheStepBetweenRecordAndHeldRowsBitForBit) {
  const PairMultipliersCase& c = GetParam();
  std::vector<char> roles;
  for (const char r : c.roles) {
    roles.push_back(r == 's' ? storedColumn : r == 'd' ? derivedColumn : ownColumn);
  }
  ASSERT_EQ(roles.size(), c.multipliers.size());
  forEachSupportedKernel([&](VectorKernel) {
    std::vector<double> record = c.multipliers;
    std::vector<double> row(record.size(), 777.0);
    std::vector<int> splits;
    pairMultipliers(record, row, roles, c.piv, splits);
    EXPECT_EQ(splits, c.splits);
    for (std::size_t k = 0; k < record.size(); ++k) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(record[k]), std::bit_cast<std::uint64_t>(c.recordAfter[k]))
          << "record, variable " << k;
    }
    EXPECT_EQ(row[0], 777.0);
    for (std::size_t k = 1; k < record.size(); ++k) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(row[k]), std::bit_cast<std::uint64_t>(c.rowAfter[k - 1]))
          << "row, variable " << k;
    }
  });
}

std::vector<PairMultipliersCase> pairMultipliersCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<PairMultipliersCase> cases = {
      {"PartnersTakeTheNegatedStoredMultiplier", "osdsdo", {9, 2, 99, -3, 99, 5}, 0.5,
       {9, 2, 0, -3, 0, 5}, {2, -2, -3, 3, 5}, {}},
      // Stored zeros of either sign give the partner +0.0.
      {"ZerosGivePositiveZero", "osdsd", {0, 0.0, 4, -0.0, 4}, 2.0,
       {0, 0.0, 0, -0.0, 0}, {0.0, 0.0, -0.0, 0.0}, {}},
      // -(-1e-300) * 1e-300 underflows to +0.0: that pair is listed and left alone; the product
      // -1e-300 * 1e-300 underflows to -0.0, which the pair derives, so the second pair stays.
      {"UnderflowToPositiveZeroSplits", "osdsdo", {0, -1e-300, 8, 1e-300, 8, 6}, 1e-300,
       {0, -1e-300, 8, 1e-300, 0, 6}, {-1e-300, 8, 1e-300, -1e-300, 6}, {1}},
      {"NaNStoredMultiplierIsPassedOn", "osd", {0, nan, 3}, 1.0, {0, nan, 0}, {nan, -nan}, {}},
  };
  // 22 variables, the pairs crossing the blocks of eight: own 1, pairs (2,3) .. (20,21), with a
  // split in the third block and an own column in between.
  PairMultipliersCase wide{"PairsAcrossBlocks", "oo", {0, 1.5}, 0.25, {0, 1.5}, {1.5}, {}};
  for (int k = 2; k <= 20; k += 2) {
    const bool own = k == 12;
    const bool underflows = k == 18;
    const double stored = underflows ? -1e-300 : (k % 4 == 0 ? -1.0 : 1.0) * k;
    const double partner = own ? 0.75 * k : 99.0;
    wide.roles += own ? "oo" : "sd";
    wide.multipliers.insert(wide.multipliers.end(), {stored, partner});
    wide.recordAfter.push_back(stored);
    wide.recordAfter.push_back(own || underflows ? partner : 0.0);
    wide.rowAfter.push_back(stored);
    wide.rowAfter.push_back(own || underflows ? partner : -stored);
    if (underflows) wide.splits.push_back(k);
  }
  wide.piv = 1e-300;
  cases.push_back(wide);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, PairMultipliers, ::testing::ValuesIn(pairMultipliersCases()),
                         caseName<PairMultipliersCase>);

// ---- pivotTableau ---------------------------------------------------------------------------

TEST(PivotTableau, ExchangeStepWorkedByHand) {
  // Rows 1..3 and columns 1..4 take part (lastRow = 2, n = 3); row 4 and column 5 do not.
  // Pivot a(2, 2) = -2, so piv = -0.5. Column 4 has a zero in the pivot row.
  const double before[4][5] = {{0, 1, 3, 5, 9},
                               {4, -2, 1, 0, 9},
                               {6, 2, -1, 7, 9},
                               {9, 9, 9, 9, 9}};
  const double after[4][5] = {{2, -0.5, 3.5, 5, 9},
                              {2, -0.5, 0.5, 0, 9},
                              {10, -1, 0, 7, 9},
                              {9, 9, 9, 9, 9}};
  Tableau a(4, 5);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 5; ++j) a.at(i, j) = before[i - 1][j - 1];
  }
  pivotTableau(a, 2, 3, 1, 1);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(a.at(i, j), after[i - 1][j - 1]) << i << "," << j;
  }
}

TEST(PivotTableau, MatchesTheExchangeFormulaAndUndoesItselfOnRandomTableaux) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> uniform(-2.0, 2.0);
  const int rows = 9;
  const int columns = 14;
  for (int trial = 0; trial < 20; ++trial) {
    Tableau original(rows, columns);
    for (int j = 1; j <= columns; ++j) {
      for (int i = 1; i <= rows; ++i) original.at(i, j) = uniform(rng);
    }
    const int ip = 1 + trial % (rows - 1);
    const int kp = 1 + (3 * trial) % (columns - 1);
    original.at(ip + 1, kp + 1) = -1.5 - std::fabs(original.at(ip + 1, kp + 1));

    Tableau a = original;
    pivotTableau(a, rows - 1, columns - 1, ip, kp);
    const int p = ip + 1;
    const int k = kp + 1;
    const double pivot = original.at(p, k);
    for (int j = 1; j <= columns; ++j) {
      for (int i = 1; i <= rows; ++i) {
        double expected;
        if (i == p && j == k) {
          expected = 1.0 / pivot;
        } else if (i == p) {
          expected = -original.at(p, j) / pivot;
        } else if (j == k) {
          expected = original.at(i, k) / pivot;
        } else {
          expected = original.at(i, j) - original.at(i, k) * original.at(p, j) / pivot;
        }
        EXPECT_NEAR(a.at(i, j), expected, 1e-13 * (1.0 + std::fabs(expected)));
      }
    }

    pivotTableau(a, rows - 1, columns - 1, ip, kp);
    for (int j = 1; j <= columns; ++j) {
      for (int i = 1; i <= rows; ++i) EXPECT_NEAR(a.at(i, j), original.at(i, j), 1e-12);
    }
  }
}

}  // namespace
}  // namespace kintrace
