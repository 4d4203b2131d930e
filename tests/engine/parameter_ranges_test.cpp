/*
 * Checks which run parameter values draw a range warning and how that warning's text begins. One
 * test sends single values from a table through parameterRangeWarning; the other gives whole
 * parameter sets to parameterRangeWarnings and checks how many warnings come back and in what
 * order. The finite cases put Lambda and the link threshold at zero or above, and the
 * co-expression threshold from 0 to 1 with both ends allowed. Only the start of a text is
 * compared, so the wording after the value may change.
 */
#include "engine/parameter_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kintrace {
namespace {

struct RangeCase {
  const char* name;
  RunParameter parameter;
  double value;
  bool warns;
  const char* valueShown;  // how the warning names the value (when it warns)
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// The trailing space in each expected text ends the number, so "Lambda -5 " would not match a
// value shown as -5.5. The nextafter case needs 17 significant digits: with fewer, the value would
// read as 1, which is in range.
const RangeCase kCases[] = {
    {"lambda zero", RunParameter::Lambda, 0.0, false, ""},
    {"lambda negative zero", RunParameter::Lambda, -0.0, false, ""},
    {"lambda large", RunParameter::Lambda, 1e6, false, ""},
    {"lambda negative", RunParameter::Lambda, -5.0, true, "Lambda -5 "},
    {"lambda tiny negative", RunParameter::Lambda, -1e-300, true, "Lambda -1e-300 "},
    {"link zero", RunParameter::LinkThreshold, 0.0, false, ""},
    {"link default", RunParameter::LinkThreshold, 1e-6, false, ""},
    {"link negative", RunParameter::LinkThreshold, -1.0, true, "link threshold -1 "},
    {"coexpression zero", RunParameter::CoexpressionThreshold, 0.0, false, ""},
    {"coexpression one", RunParameter::CoexpressionThreshold, 1.0, false, ""},
    {"coexpression just above one", RunParameter::CoexpressionThreshold,
     std::nextafter(1.0, 2.0), true, "co-expression threshold 1.0000000000000002 "},
    {"coexpression seven", RunParameter::CoexpressionThreshold, 7.0, true,
     "co-expression threshold 7 "},
    {"coexpression negative", RunParameter::CoexpressionThreshold, -0.25, true,
     "co-expression threshold -0.25 "},
    // Non-finite values are refused elsewhere; the range rule says nothing about them.
    {"lambda minus infinity", RunParameter::Lambda, -kInf, false, ""},
    {"link NaN", RunParameter::LinkThreshold, std::nan(""), false, ""},
    {"coexpression infinity", RunParameter::CoexpressionThreshold, kInf, false, ""},
};

TEST(ParameterRangeWarning, WarnsExactlyOutsideTheRangeAndNamesTheValue) {
  for (const RangeCase& c : kCases) {
    const std::optional<std::string> warning = parameterRangeWarning(c.parameter, c.value);
    EXPECT_EQ(warning.has_value(), c.warns) << c.name;
    // An unexpected or absent warning has already failed the check above; this guard keeps an
    // empty optional from being dereferenced.
    if (warning && c.warns) {
      EXPECT_EQ(warning->rfind(c.valueShown, 0), 0u) << c.name << ": " << *warning;
    }
  }
}

TEST(ParameterRangeWarning, AllThreeAreReportedInOrder) {
  EXPECT_TRUE(parameterRangeWarnings(InferenceParameters{}).empty());
  const InferenceParameters bad{.lambda = -5.0, .linkStrengthThreshold = -1.0,
                                .coexpressionThreshold = 7.0};
  const std::vector<std::string> warnings = parameterRangeWarnings(bad);
  // Stops the test here on a wrong count, since the indexing below needs three elements.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].rfind("Lambda -5 ", 0), 0u);
  EXPECT_EQ(warnings[1].rfind("link threshold -1 ", 0), 0u);
  EXPECT_EQ(warnings[2].rfind("co-expression threshold 7 ", 0), 0u);
  const InferenceParameters oneBad{.lambda = 0.5, .linkStrengthThreshold = 0.0,
                                   .coexpressionThreshold = -0.5};
  ASSERT_EQ(parameterRangeWarnings(oneBad).size(), 1u);
}

}  // namespace
}  // namespace kintrace
