/*
 * Checks the integer arithmetic that derives dialog base units from font measurements and converts
 * dialog units to pixels, mainly at values where rounding matters.
 */
#include "app/dialog_template.h"

#include <gtest/gtest.h>

namespace kintrace {
namespace {

TEST(DialogUnits, BaseUnitsAreHalfThePerPairAlphabetWidthRounded) {
  EXPECT_EQ(baseUnitsFromFont(312, 13).averageCharWidth, 6);  // 312/26 = 12 -> (12+1)/2 = 6
  EXPECT_EQ(baseUnitsFromFont(286, 13).averageCharWidth, 6);  // 11 -> 6
  EXPECT_EQ(baseUnitsFromFont(260, 13).averageCharWidth, 5);  // 10 -> 5
  EXPECT_EQ(baseUnitsFromFont(312, 15).charHeight, 15);
}

struct ConversionCase {
  int dialogUnits;
  int base;
  int expectedX;  // dialogUnits * base / 4, rounded
  int expectedY;  // dialogUnits * base / 8, rounded
};

TEST(DialogUnits, ConvertToPixelsRoundingHalvesUp) {
  const ConversionCase cases[] = {
      {344, 6, 516, 258},  // exact
      {263, 6, 395, 197},  // 394.5 -> 395; 197.25 -> 197
      {169, 13, 549, 275},  // 549.25 -> 549; 274.625 -> 275
      {4, 13, 13, 7},      // 13; 6.5 -> 7
      {0, 13, 0, 0},
  };
  for (const ConversionCase& c : cases) {
    // One base serves both axes, so each row tests both divisors: 4 units at base 13 give 52/4 =
    // 13 and 52/8 = 6.5, rounded to 7.
    const DialogBaseUnits base{c.base, c.base};
    // The streamed units identify the failing row, since the loop continues after a failure.
    EXPECT_EQ(dialogUnitsToPixelsX(c.dialogUnits, base), c.expectedX) << c.dialogUnits;
    EXPECT_EQ(dialogUnitsToPixelsY(c.dialogUnits, base), c.expectedY) << c.dialogUnits;
  }
}

}  // namespace
}  // namespace kintrace
