// The time left as every front end's progress line writes it.
#include <gtest/gtest.h>

#include <string>

#include "engine/run_observer.h"

namespace kintrace {
namespace {

TEST(TimeLeftText, EachRangeInItsUnit) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {{0.0, "0.0 s"},       {2.84, "2.8 s"},    {9.94, "9.9 s"},
                        {10.0, "10 s"},       {52.4, "52 s"},     {119.4, "119 s"},
                        {120.0, "2 min"},     {3599.0, "60 min"}, {7199.0, "120 min"},
                        {7200.0, "2.0 h"},    {9000.0, "2.5 h"}};
  for (const Case& row : cases) EXPECT_EQ(timeLeftText(row.seconds), row.text) << row.seconds;
}

TEST(TimeLeftText, OnlyAKnownTimeIsAdded) {
  EXPECT_EQ(withTimeLeft("co-expression scores", 52.0), "co-expression scores, about 52 s left");
  EXPECT_EQ(withTimeLeft("reading", 0.0), "reading, about 0.0 s left");
  EXPECT_EQ(withTimeLeft("reading", -1.0), "reading");
}

}  // namespace
}  // namespace kintrace
