#include "numeric/simplex_layout.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/column_pairs.h"
#include "numeric/vector_kernel.h"
#include "support/linear_programme.h"

#include "support/supported_kernels.h"
#include "test_support/case_name.h"

namespace kintrace {
namespace {

using testing::forEachSupportedKernel;

using testing::caseName;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The first entry where two tableaux differ in their bits, as text; empty when they agree.
std::string firstDifference(const Tableau& expected, const Tableau& actual) {
  if (expected.rowCount() != actual.rowCount() || expected.columnCount() != actual.columnCount()) {
    return "shapes differ";
  }
  for (int j = 1; j <= expected.columnCount(); ++j) {
    for (int i = 1; i <= expected.rowCount(); ++i) {
      if (bits(expected.at(i, j)) != bits(actual.at(i, j))) {
        return "a(" + std::to_string(i) + ", " + std::to_string(j) + "): plain " +
               std::to_string(expected.at(i, j)) + " (bits " + std::to_string(bits(expected.at(i, j))) +
               "), paired " + std::to_string(actual.at(i, j)) + " (bits " +
               std::to_string(bits(actual.at(i, j))) + ")";
      }
    }
  }
  return "";
}

struct Step {
  Tableau tableau;
  std::vector<int> nonBasicList;
  std::vector<int> basicList;
};

class RecordingTrace : public SimplexTrace {
 public:
  void afterPivot(const Tableau& a, const std::vector<int>& nonBasicList,
                  const std::vector<int>& basicList) override {
    steps.push_back({a, nonBasicList, basicList});
  }
  std::vector<Step> steps;
};

struct Solution {
  Tableau tableau;
  SimplexOutcome returnCode = static_cast<SimplexOutcome>(99);  // none of the outcomes
  std::vector<int> nonBasicList;
  std::vector<int> basicList;
  RecordingTrace trace;
  SimplexWorkspace work;
};

// A programme in tableau form with its constraint counts.
struct LayoutCase {
  std::string name;
  Tableau tableau;
  int m1 = 0, m2 = 0, m3 = 0;
  int n = 0;
  bool expectPairs = true;
  bool expectDerivedToEnter = true;  // a partner held as derived enters the basis at some step
  bool expectLateReads = false;  // the ratio test's tie-break reads entries behind the record
  // ... and reads columns of artificial variables that left the basis some steps before
  bool expectRetiredReads = false;
};

// How the paired layout keeps its deferred steps, and what the caller reads at the end.
struct DeferralSettings {
  int recordedStepLimit = defaultRecordedStepLimit;
  int retiredHistoryStepLimit = 0;
  FinalTableau finalTableau = FinalTableau::whole;
};

void solveIn(SimplexLayout layout, const LayoutCase& c, Solution& run,
             DeferralSettings settings = {}) {
  run.tableau = c.tableau;
  run.work.recordedStepLimit = settings.recordedStepLimit;
  run.work.retiredHistoryStepLimit = settings.retiredHistoryStepLimit;
  run.work.finalTableau = settings.finalTableau;
  const int m = c.m1 + c.m2 + c.m3;
  simplxWithLayout(run.tableau, m, c.n, c.m1, c.m2, c.m3, run.returnCode, run.nonBasicList,
                   run.basicList, run.work, nullptr, layout, &run.trace);
}

LayoutCase network(std::string name, testing::NetworkTableauShape shape, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  LayoutCase c;
  c.name = std::move(name);
  c.tableau = testing::makeNetworkTableau(shape, rng, c.n);
  c.m3 = shape.n;
  return c;
}

// One constraint 4 x1 - d x2 + d x3 = 1 (d the smallest subnormal), objective x1: x1 enters
// first with pivot -4, and the stored entry of the pair (x2, x3) in the pivot row becomes
// -(d) * (-1/4), which underflows to +0.0 while the plain layout's partner gets -0.0.
LayoutCase underflowInPivotRow() {
  const double d = std::numeric_limits<double>::denorm_min();
  LayoutCase c;
  c.name = "UnderflowInThePivotRowSplitsThePair";
  c.n = 3;
  c.m3 = 1;
  c.expectDerivedToEnter = false;
  c.tableau = Tableau(3, 4);
  c.tableau.at(1, 2) = 1.0;
  c.tableau.at(2, 1) = 1.0;
  c.tableau.at(2, 2) = -4.0;
  c.tableau.at(2, 3) = d;
  c.tableau.at(2, 4) = -d;
  return c;
}

// Equality rows of small integers, many of them zero, over pairs of opposite columns, and mostly
// zero right-hand sides: the ratio test meets exact ties whose tie-break runs past the first
// columns into columns of artificial variables that left the basis some steps before.
LayoutCase sparseIntegerRows() {
  std::mt19937_64 rng(166);
  std::uniform_int_distribution<int> entry(-2, 2);
  std::uniform_int_distribution<int> rhs(0, 2);
  std::uniform_int_distribution<int> oneInThree(0, 2);
  LayoutCase c;
  c.name = "TieBreakReadsColumnsBehind";
  c.m3 = 6;
  c.n = 10;
  c.expectLateReads = true;
  c.expectRetiredReads = true;
  c.tableau = Tableau(c.m3 + 2, c.n + 1);
  for (int k = 2; k <= c.n + 1; ++k) c.tableau.at(1, k) = entry(rng);
  for (int i = 2; i <= c.m3 + 1; ++i) {
    c.tableau.at(i, 1) = oneInThree(rng) == 0 ? rhs(rng) : 0.0;
    for (int k = 2; k <= c.n + 1; k += 2) {
      const double x = oneInThree(rng) == 0 ? 0.0 : entry(rng);
      c.tableau.at(i, k) = x;
      c.tableau.at(i, k + 1) = partnerEntry(x);
    }
  }
  return c;
}

// A mixed programme with "<=", ">=" and equality rows over pairs of opposite columns: the paired
// layout keeps no pairs here but still makes its own exchange steps.
LayoutCase mixedRows() {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  LayoutCase c;
  c.name = "GreaterEqualRowsKeepNoPairs";
  c.m1 = 2;
  c.m2 = 2;
  c.m3 = 2;
  c.n = 8;
  c.expectPairs = false;
  c.tableau = Tableau(8, 9);
  for (int k = 2; k <= 9; ++k) c.tableau.at(1, k) = uniform(rng) - 0.5;
  for (int i = 2; i <= 7; ++i) {
    c.tableau.at(i, 1) = uniform(rng) + 1.0;
    for (int k = 2; k <= 9; k += 2) {
      const double x = uniform(rng);
      c.tableau.at(i, k) = x;
      c.tableau.at(i, k + 1) = -x;
    }
  }
  return c;
}

std::vector<LayoutCase> layoutCases() {
  return {
      network("SmallNetworkRow", {.n = 6, .z = 4}, 1),
      network("FixedRowsAndUnusedResidualPairs", {.n = 12, .z = 9, .fixed = 3, .unusedPairs = 3}, 2),
      network("ZeroRightHandSidesTieInTheRatioTest",
              {.n = 16, .z = 12, .fixed = 2, .unusedPairs = 2, .zeroRhsEvery = 2}, 3),
      network("AllRightHandSidesZero", {.n = 10, .z = 8, .zeroRhsEvery = 1}, 4),
      network("ZeroBasisEntriesRefuseSomePairs", {.n = 14, .z = 11, .zeroBasisEntryEvery = 5}, 5),
      network("NoNullSpace", {.n = 8, .z = 0, .fixed = 2}, 6),
      network("LargerNetworkRow",
              {.n = 40, .z = 32, .fixed = 4, .unusedPairs = 4, .zeroRhsEvery = 7}, 7),
      // Columns longer than the kernels' widest block of rows.
      network("SeventyRowNetworkRow",
              {.n = 70, .z = 60, .fixed = 4, .unusedPairs = 3, .zeroRhsEvery = 9}, 8),
      underflowInPivotRow(),
      sparseIntegerRows(),
      mixedRows(),
  };
}

class PairedLayout : public ::testing::TestWithParam<LayoutCase> {};

// The constant part of a tableau: column 1, where the solution is read.
Tableau constantsOf(const Tableau& a) {
  Tableau constants(a.rowCount(), 1);
  for (int i = 1; i <= a.rowCount(); ++i) constants.at(i, 1) = a.at(i, 1);
  return constants;
}

// After every exchange step, and at the end, the paired layout holds the plain layout's bits in
// the whole tableau and the same lists, with every vector kernel this processor runs; with records
// of exchange steps brought up to date after every step, every few steps, or as late as the solver
// allows; with the columns of artificial variables that left the basis brought up to date only at
// the end or every two steps; and, when the caller reads only the constants, in column 1 at the
// end.
TEST_P(PairedLayout, MatchesThePlainLayoutBitForBitAfterEveryPivot) {
  const LayoutCase& c = GetParam();
  Solution plain;
  solveIn(SimplexLayout::plain, c, plain);
  ASSERT_GT(plain.trace.steps.size(), 0u);

  std::vector<char> roles;
  const int pairs = findColumnPairs(c.tableau, c.m1 + c.m2 + c.m3, c.n, roles);
  int leftArtificials = 0;
  for (int variable : plain.nonBasicList) leftArtificials += variable > c.n + c.m1 + c.m2 ? 1 : 0;

  const std::vector<DeferralSettings> allSettings = {
      {.recordedStepLimit = 1},
      {.recordedStepLimit = 3, .retiredHistoryStepLimit = 2},
      {.recordedStepLimit = defaultRecordedStepLimit},
      {.recordedStepLimit = defaultRecordedStepLimit,
       .finalTableau = FinalTableau::constantsOnly},
      {.recordedStepLimit = 1000, .finalTableau = FinalTableau::constantsOnly},
      {.recordedStepLimit = 3, .retiredHistoryStepLimit = 2,
       .finalTableau = FinalTableau::constantsOnly},
  };
  forEachSupportedKernel([&](VectorKernel kernel) {
    for (const DeferralSettings& settings : allSettings) {
      const bool whole = settings.finalTableau == FinalTableau::whole;
      SCOPED_TRACE(std::string(vectorKernelName(kernel)) + " kernel, record of " +
                   std::to_string(settings.recordedStepLimit) + " steps, history of " +
                   std::to_string(settings.retiredHistoryStepLimit) + " steps, " +
                   (whole ? "whole tableau" : "constants only"));
      Solution paired;
      solveIn(SimplexLayout::paired, c, paired, settings);
      EXPECT_FALSE(paired.work.solvedAgainInPlainLayout);
      EXPECT_EQ(paired.work.pairCount, c.expectPairs ? pairs : 0);
      ASSERT_EQ(paired.trace.steps.size(), plain.trace.steps.size());
      for (std::size_t step = 0; step < plain.trace.steps.size(); ++step) {
        const Step& expected = plain.trace.steps[step];
        const Step& actual = paired.trace.steps[step];
        ASSERT_EQ(firstDifference(expected.tableau, actual.tableau), "")
            << "after pivot " << step + 1;
        ASSERT_EQ(actual.nonBasicList, expected.nonBasicList) << "after pivot " << step + 1;
        ASSERT_EQ(actual.basicList, expected.basicList) << "after pivot " << step + 1;
      }
      EXPECT_EQ(paired.returnCode, plain.returnCode);
      if (whole) {
        EXPECT_EQ(firstDifference(plain.tableau, paired.tableau), "");
      } else {
        EXPECT_EQ(firstDifference(constantsOf(plain.tableau), constantsOf(paired.tableau)), "");
      }
      EXPECT_EQ(paired.nonBasicList, plain.nonBasicList);
      EXPECT_EQ(paired.basicList, plain.basicList);
      EXPECT_EQ(paired.work.pivotCount, plain.work.pivotCount);
      EXPECT_EQ(paired.work.retiredArtificialCount, leftArtificials);
      if (c.expectLateReads && settings.recordedStepLimit > 1) {
        EXPECT_GT(paired.work.lateEntryReads, 0);
      }
      EXPECT_EQ(paired.work.retiredColumnReads > 0, c.expectRetiredReads);
    }
  });

  if (!c.expectPairs) return;
  // The case really exercises pairs: some pair was found, and a partner that the layout derives
  // entered the basis (so its pair was split) at some step.
  EXPECT_GT(pairs, 0);
  bool derivedEntered = false;
  for (const Step& step : plain.trace.steps) {
    for (int variable : step.basicList) {
      if (variable <= c.n && roles[static_cast<std::size_t>(variable)] == derivedColumn) {
        derivedEntered = true;
      }
    }
  }
  EXPECT_EQ(derivedEntered, c.expectDerivedToEnter);
}

INSTANTIATE_TEST_SUITE_P(Programmes, PairedLayout, ::testing::ValuesIn(layoutCases()),
                         caseName<LayoutCase>);

// Which neighbouring columns the layout pairs: the partner's constraint entries must be the
// negation of the first column's, with +0.0 for every zero; objective rows may differ.
struct PairingCase {
  std::string name;
  std::vector<double> first;   // objective, then constraint entries
  std::vector<double> second;
  bool paired;
};

class FindColumnPairs : public ::testing::TestWithParam<PairingCase> {};

TEST_P(FindColumnPairs, PairsExactlyWhereTheRuleGivesThePartner) {
  const PairingCase& c = GetParam();
  const int m = static_cast<int>(c.first.size()) - 1;
  Tableau a(m + 2, 3);
  for (int i = 1; i <= m + 1; ++i) {
    a.at(i, 2) = c.first[static_cast<std::size_t>(i - 1)];
    a.at(i, 3) = c.second[static_cast<std::size_t>(i - 1)];
  }
  std::vector<char> roles;
  EXPECT_EQ(findColumnPairs(a, m, 2, roles), c.paired ? 1 : 0);
  if (!c.paired) return;
  EXPECT_EQ(roles, (std::vector<char>{ownColumn, storedColumn, derivedColumn}));
  for (int i = 2; i <= m + 1; ++i) {
    EXPECT_EQ(bits(partnerEntry(a.at(i, 2))), bits(a.at(i, 3))) << "row " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, FindColumnPairs,
    ::testing::Values(PairingCase{"Negatives", {0.0, 1.5, -2.0}, {0.0, -1.5, 2.0}, true},
                      PairingCase{"ObjectiveEntriesMayDiffer", {-1.0, 1.0}, {3.0, -1.0}, true},
                      PairingCase{"PositiveZerosBoth", {0.0, 0.0, 1.0}, {0.0, 0.0, -1.0}, true},
                      PairingCase{"NegativeZeroWithPositiveZero", {0.0, -0.0}, {0.0, 0.0}, true},
                      PairingCase{"PositiveZeroWithNegativeZero", {0.0, 0.0}, {0.0, -0.0}, false},
                      PairingCase{"NegativeZerosBoth", {0.0, -0.0}, {0.0, -0.0}, false},
                      PairingCase{"AlmostNegatives", {0.0, 0.1}, {0.0, -0.1000000000000001}, false},
                      PairingCase{"EqualNonZeros", {0.0, 1.0}, {0.0, 1.0}, false}),
    caseName<PairingCase>);

// A NaN may need a sign bit the pairs cannot derive, so such a programme is solved again in the
// plain layout. Here x1 enters against an infinite pivot: 1/(-inf) = -0.0 and inf * -0.0 is NaN.
TEST(PairedLayoutNaN, ProgrammeWithANaNIsSolvedAgainInThePlainLayout) {
  LayoutCase c;
  c.name = "InfiniteEntry";
  c.n = 3;
  c.m3 = 2;
  c.tableau = Tableau(4, 4);
  c.tableau.at(1, 4) = 1.0;
  c.tableau.at(2, 1) = 1.0;
  c.tableau.at(2, 2) = -std::numeric_limits<double>::infinity();
  c.tableau.at(2, 3) = std::numeric_limits<double>::infinity();
  c.tableau.at(3, 1) = 2.0;
  c.tableau.at(3, 2) = -1.0;
  c.tableau.at(3, 3) = 1.0;
  c.tableau.at(3, 4) = -1.0;
  Solution plain;
  solveIn(SimplexLayout::plain, c, plain);
  for (FinalTableau finalTableau : {FinalTableau::whole, FinalTableau::constantsOnly}) {
    const bool whole = finalTableau == FinalTableau::whole;
    SCOPED_TRACE(whole ? "whole tableau" : "constants only");
    Solution paired;
    solveIn(SimplexLayout::paired, c, paired, {.finalTableau = finalTableau});
    EXPECT_EQ(paired.work.pairCount, 1);
    EXPECT_TRUE(paired.work.solvedAgainInPlainLayout);
    EXPECT_EQ(paired.returnCode, plain.returnCode);
    EXPECT_EQ(firstDifference(plain.tableau, paired.tableau), "");
    EXPECT_EQ(paired.basicList, plain.basicList);
    EXPECT_EQ(paired.nonBasicList, plain.nonBasicList);
  }
}

}  // namespace
}  // namespace kintrace
