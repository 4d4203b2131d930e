// A length of time as every front end writes it for people: a run's time and its time left.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/progress_text.h"

namespace kintrace {
namespace {

// Each unit runs up to where its rounding would give the next unit's first value: 9.95 s would
// round to "10.0 s", 119.5 s to "120 s", 7170 s (119.5 min) to "120 min".
TEST(DurationText, EachRangeInItsUnit) {
  struct Case {
    double seconds;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, "under 0.1 s"},  {0.04, "under 0.1 s"}, {0.05, "0.1 s"},   {2.84, "2.8 s"},
      {9.94, "9.9 s"},       {9.95, "10 s"},        {10.0, "10 s"},    {52.4, "52 s"},
      {119.4, "119 s"},      {119.5, "2 min"},      {120.0, "2 min"},  {3599.0, "60 min"},
      {3600.0, "60 min"},    {7169.0, "119 min"},   {7170.0, "2.0 h"}, {7200.0, "2.0 h"},
      {9000.0, "2.5 h"},     {36000.0, "10.0 h"},   {-1.0, "under 0.1 s"},
      {nan, "unknown"},      {infinity, "unknown"}, {-infinity, "unknown"}};
  for (const Case& row : cases) EXPECT_EQ(durationText(row.seconds), row.text) << row.seconds;
}

TEST(DurationText, TimeLeftSaysHowSureItIs) {
  struct Case {
    double seconds;
    bool bound;
    const char* text;
  };
  const Case cases[] = {{52.0, false, "about 52 s left"},
                        {52.0, true, "at most 52 s left"},
                        {0.01, false, "under 0.1 s left"},
                        {0.01, true, "under 0.1 s left"}};
  for (const Case& row : cases) {
    EXPECT_EQ(timeLeftText(row.seconds, row.bound), row.text) << row.seconds;
  }
}

TEST(DurationText, OnlyAKnownTimeIsAdded) {
  struct Case {
    double secondsLeft;
    const char* text;
  };
  const Case cases[] = {{52.0, "reading, about 52 s left"},
                        {0.0, "reading, under 0.1 s left"},
                        {-1.0, "reading"},
                        {std::numeric_limits<double>::quiet_NaN(), "reading"},
                        {std::numeric_limits<double>::infinity(), "reading"}};
  for (const Case& row : cases) {
    EXPECT_EQ(withTimeLeft("reading", row.secondsLeft), row.text) << row.secondsLeft;
  }
  EXPECT_EQ(withTimeLeft("iteration 1", 52.0, true), "iteration 1, at most 52 s left");
}

}  // namespace
}  // namespace kintrace
