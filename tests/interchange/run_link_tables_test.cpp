// Ranking scores for evaluate: by a primary figure, ties broken by |weight|.
#include "interchange/run_link_tables.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace kintrace::interchange {
namespace {

// Builds an n x 1 matrix from `values` (one link per row).
Matrix column(const std::vector<double>& values) {
  Matrix m(static_cast<int>(values.size()), 1);
  for (std::size_t at = 0; at < values.size(); ++at) m(static_cast<int>(at) + 1, 1) = values[at];
  return m;
}

TEST(RankedByThenWeight, OrdersByThePrimaryThenByMagnitudeKeepingExactTies) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<double> primary, weights, scores;
  } cases[] = {
      // Distinct primaries decide alone, whatever the weights.
      {"PrimaryFirst", {0.1, 0.9, 0.5}, {9.0, 1.0, 5.0}, {1, 3, 2}},
      // Equal primaries: the larger |weight| ahead, a repression by its magnitude.
      {"MagnitudeBreaksTies", {2.0, 2.0, 2.0}, {0.5, -0.75, 0.25}, {2, 3, 1}},
      // Equal on both: one score, and the next rank follows at once.
      {"ExactTiesShareAScore", {1.0, 1.0, 3.0, 1.0}, {0.5, -0.5, 0.1, 0.2}, {2, 2, 3, 1}},
      // Agreement everywhere (infinite confidence) is ahead of every finite figure.
      {"InfinityAhead", {inf, 5.0, inf}, {0.1, 0.9, 0.2}, {2, 1, 3}},
      // A figure that cannot be trusted is behind every number; among such links, as in any tie
      // of the primary, the larger |weight| is ahead, and where they stand does not matter.
      {"NaNBehindEverything", {nan, 0.0, nan, -1.0}, {0.9, 0.1, 0.2, 0.3}, {2, 4, 1, 3}},
      {"NaNTiedOnBoth", {nan, 2.0, nan}, {0.5, 0.5, -0.5}, {1, 2, 1}},
      {"NaNFirstOrLast", {1.0, nan}, {0.0, 1.0}, {2, 1}},
  };
  for (const auto& c : cases) {
    const Matrix scores = rankedByThenWeight(column(c.primary), column(c.weights));
    ASSERT_EQ(scores.rows(), static_cast<int>(c.scores.size())) << c.name;
    for (std::size_t at = 0; at < c.scores.size(); ++at) {
      EXPECT_EQ(scores(static_cast<int>(at) + 1, 1), c.scores[at]) << c.name << ", link " << at;
    }
  }
}

}  // namespace
}  // namespace kintrace::interchange
