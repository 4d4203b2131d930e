#include "interchange/ranking_metrics.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace kintrace::interchange {
namespace {

constexpr bool P = true;   // a positive item
constexpr bool N = false;  // a negative item

// Areas are sums of a handful of exact fractions; this allows their rounding.
constexpr double areaTolerance = 1e-12;

struct RankingCase {
  const char* name;
  std::vector<ScoredItem> items;
  double auroc;
  double aupr;
};

void PrintTo(const RankingCase& c, std::ostream* out) { *out << c.name; }

class RankingAreas : public ::testing::TestWithParam<RankingCase> {};

TEST_P(RankingAreas, MatchHandComputedValues) {
  const RankingCase& c = GetParam();
  RankingScores scores = scoreRanking(c.items);
  EXPECT_NEAR(scores.auroc, c.auroc, areaTolerance);
  EXPECT_NEAR(scores.aupr, c.aupr, areaTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    HandComputed, RankingAreas,
    ::testing::Values(
        RankingCase{"perfect", {{0.9, P}, {0.8, P}, {0.3, N}, {0.2, N}, {0.1, N}}, 1.0, 1.0},
        // Positives last: AUROC 0; precision at the positives 1/4 and 2/5.
        RankingCase{"reversed", {{5, N}, {4, N}, {3, N}, {2, P}, {1, P}}, 0.0, (0.25 + 0.4) / 2},
        // One group of 3 positives and 5 negatives: AUROC 1/2, AUPR the share of positives.
        RankingCase{"all tied",
                    {{1, P}, {1, N}, {1, N}, {1, P}, {1, N}, {1, N}, {1, P}, {1, N}},
                    0.5, 3.0 / 8.0},
        // Ranked: 0.9 P | 0.8 N | 0.7 P N | 0.5 P | 0.3 N N (3 positives, 4 negatives).
        // AUROC by pairs: P(0.9) beats 4 negatives, P(0.7) beats 2 and ties 1 (2.5),
        // P(0.5) beats 2: 8.5 / 12. AUPR: precisions 1/1, 2/4 (the tie brings its negative
        // along), 3/5: (1 + 0.5 + 0.6) / 3 = 0.7.
        RankingCase{"mixed",
                    {{0.3, N}, {0.7, N}, {0.9, P}, {0.5, P}, {0.8, N}, {0.7, P}, {0.3, N}},
                    8.5 / 12.0, 0.7},
        // Ranked: 0.9 N | 0.5 P P N N. Inside the tie the x-th positive comes with x of its two
        // negatives on average: precisions 1 / (1 + 1 + 1) and 2 / (2 + 1 + 2). AUROC: each
        // positive ties 2 of 3 negatives: (1 + 1) / 6.
        RankingCase{"tie of several positives",
                    {{0.5, P}, {0.9, N}, {0.5, N}, {0.5, P}, {0.5, N}},
                    1.0 / 3.0, (1.0 / 3.0 + 2.0 / 5.0) / 2}),
    [](const auto& testCase) {
      std::string name = testCase.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST(RankingCurves, RocStepsAtTieGroupsAndPrHasOnePointPerPositive) {
  // The "mixed" ranking above.
  std::vector<ScoredItem> items = {{0.3, N}, {0.7, N}, {0.9, P}, {0.5, P},
                                   {0.8, N}, {0.7, P}, {0.3, N}};
  RankingScores scores = scoreRanking(items);
  const std::vector<CurvePoint> roc = {{0, 0},    {0, 1.0 / 3}, {0.25, 1.0 / 3},
                                       {0.5, 2.0 / 3}, {0.5, 1},  {1, 1}};
  ASSERT_EQ(scores.roc.size(), roc.size());
  for (std::size_t k = 0; k < roc.size(); ++k) {
    EXPECT_NEAR(scores.roc[k].x, roc[k].x, areaTolerance) << "point " << k;
    EXPECT_NEAR(scores.roc[k].y, roc[k].y, areaTolerance) << "point " << k;
  }
  const std::vector<CurvePoint> pr = {{0, 1}, {1.0 / 3, 1}, {2.0 / 3, 0.5}, {1, 0.6}};
  ASSERT_EQ(scores.pr.size(), pr.size());
  for (std::size_t k = 0; k < pr.size(); ++k) {
    EXPECT_NEAR(scores.pr[k].x, pr[k].x, areaTolerance) << "point " << k;
    EXPECT_NEAR(scores.pr[k].y, pr[k].y, areaTolerance) << "point " << k;
  }
  EXPECT_EQ(scores.positives, 3);
  EXPECT_EQ(scores.negatives, 4);
}

TEST(RankingAreas, UndefinedWithoutPositivesOrNegatives) {
  std::vector<ScoredItem> negativesOnly = {{0.5, N}, {0.2, N}};
  EXPECT_TRUE(std::isnan(scoreRanking(negativesOnly).auroc));
  EXPECT_TRUE(std::isnan(scoreRanking(negativesOnly).aupr));
  std::vector<ScoredItem> positivesOnly = {{0.5, P}, {0.2, P}};
  EXPECT_TRUE(std::isnan(scoreRanking(positivesOnly).auroc));
  EXPECT_DOUBLE_EQ(scoreRanking(positivesOnly).aupr, 1.0);
}

TEST(RankingAreas, NotANumberScoresRankLastAsOneTieGroup) {
  // Callers refuse NaN scores; should one come through, the ranking still ends, with the NaNs
  // below every number and tied with each other. By hand, over the four (positive, negative)
  // pairs: 0.9 beats 0.1 and NaN, the NaN positive loses to 0.1 and ties the NaN negative, so
  // AUROC is (2 + 0.5) / 4.
  const double nan = std::nan("");
  std::vector<ScoredItem> items = {{nan, P}, {0.9, P}, {nan, N}, {0.1, N}};
  const RankingScores scores = scoreRanking(items);
  EXPECT_DOUBLE_EQ(scores.auroc, 0.625);
  ASSERT_EQ(scores.roc.size(), 4u);
  EXPECT_DOUBLE_EQ(scores.roc.back().x, 1.0);
  EXPECT_DOUBLE_EQ(scores.roc.back().y, 1.0);
  EXPECT_EQ(scores.pr.size(), 3u);
}

TEST(RankingAreas, AurocEqualsPairwiseCountOnALargerRankingWithTies) {
  // Independent check: AUROC is the share of (positive, negative) pairs the positive wins, ties
  // counting one half. Scores from a small linear congruential sequence, many of them tied.
  std::vector<ScoredItem> items;
  unsigned state = 12345;
  for (int k = 0; k < 300; ++k) {
    state = state * 1103515245u + 12345u;
    const double score = static_cast<double>((state >> 16) % 20);
    const bool positive = ((state >> 8) % 7) < static_cast<unsigned>(2 + score / 5);
    items.push_back({score, positive});
  }
  double wins = 0.0, pairs = 0.0;
  for (const auto& p : items) {
    if (!p.positive) continue;
    for (const auto& n : items) {
      if (n.positive) continue;
      pairs += 1.0;
      wins += p.score > n.score ? 1.0 : p.score == n.score ? 0.5 : 0.0;
    }
  }
  EXPECT_NEAR(scoreRanking(items).auroc, wins / pairs, 1e-12);
}

}  // namespace
}  // namespace kintrace::interchange
