// The expected number of joint iterations still to come, from the objectives so far.
#include "engine/time_left.h"

#include <gtest/gtest.h>

#include <vector>

namespace kintrace {
namespace {

TEST(ExpectedIterationsLeft, FollowsTheRateAtWhichTheObjectiveSettles) {
  struct Case {
    const char* what;
    std::vector<double> objectives;
    int limit;
    int expected;
  };
  const Case cases[] = {
      // Differences 0.2, 0.02: rate 0.1, so 2e-3, 2e-4, 2e-5, 2e-6, 2e-7 follow; the fifth is
      // the first at or below 1e-6.
      {"shrinking tenfold", {1.0, 0.8, 0.78}, 100, 5},
      // Differences 0.5 then 0.25: rate 1/2; 0.25 / 2^j <= 1e-6 first at j = 18.
      {"halving", {2.0, 1.5, 1.25}, 100, 18},
      {"the limit caps the count", {2.0, 1.5, 1.25}, 10, 8},
      {"only one difference: what the limit allows", {1.0, 0.5}, 100, 99},
      {"differences that grow: what the limit allows", {1.0, 0.99, 0.9}, 100, 98},
      {"settled", {1.0, 0.5, 0.5000001}, 100, 0},
      {"settled after one iteration", {1.0, 1.0}, 100, 0},
      {"limit reached", {1.0, 0.9, 0.89}, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expectedIterationsLeft(c.objectives, 1e-6, c.limit), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kintrace
