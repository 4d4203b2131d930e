#include "output/renderers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace kintrace {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Expected texts below were worked out by hand from the exact stored values (checked against
// an exact decimal expansion of each double), not taken from the code's output.

struct FixedCase {
  const char* name;
  double value;
  int width;
  int decimals;
  const char* expected;
};

class RenderFixedTable : public ::testing::TestWithParam<FixedCase> {};

TEST_P(RenderFixedTable, RendersField) {
  const auto& c = GetParam();
  EXPECT_EQ(renderFixed(c.value, c.width, c.decimals), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFixedTable,
    ::testing::Values(
        FixedCase{"half", 0.5, 10, 6, "  0.500000"},
        FixedCase{"minusHalf", -0.5, 10, 6, " -0.500000"},
        FixedCase{"roundsUpLastDecimal", 12.3456789, 10, 6, " 12.345679"},
        FixedCase{"wideField", 0.5, 20, 10, "        0.5000000000"},
        FixedCase{"tooWide", 1234.5, 10, 6, "**********"},
        FixedCase{"thousandNeedsEleven", 1000.0, 10, 6, "**********"},
        FixedCase{"minusHundredNeedsEleven", -100.0, 10, 6, "**********"},
        FixedCase{"roundsToMinusHundred", -99.9999996, 10, 6, "**********"},
        FixedCase{"carryFillsField", 99.9999999, 10, 6, "100.000000"},
        FixedCase{"negativeZero", -0.0, 10, 6, "  0.000000"},
        FixedCase{"tinyNegativeKeepsSign", -3.0E-7, 10, 6, " -0.000000"},
        FixedCase{"tinierNegativeLosesSign", -3.0E-8, 10, 6, "  0.000000"},
        // 1e-7 is stored just below 10^-7, the next double just above it.
        FixedCase{"storedBelowSignLimit", -1.0E-7, 10, 6, "  0.000000"},
        FixedCase{"storedAboveSignLimit", -std::nextafter(1.0E-7, 1.0), 10, 6, " -0.000000"},
        // 5e-7 is stored just below half a unit of the sixth decimal.
        FixedCase{"justBelowHalfUnit", 5.0E-7, 10, 6, "  0.000000"},
        FixedCase{"aboveHalfUnit", 6.0E-7, 10, 6, "  0.000001"},
        FixedCase{"smallestSubnormal", -5.0E-324, 10, 6, "  0.000000"},
        // Exact ties round away from zero.
        FixedCase{"tieUp", 0.125, 4, 2, "0.13"},
        FixedCase{"negativeTie", -0.125, 5, 2, "-0.13"},
        FixedCase{"tieAtNoDecimals", 2.5, 2, 0, "3."},
        FixedCase{"negativeTieAtNoDecimals", -2.5, 3, 0, "-3."},
        FixedCase{"tieAtThirdDecimal", 0.0625, 6, 3, " 0.063"},
        FixedCase{"halfRoundsToOne", 0.5, 3, 0, " 1."},
        // The leading zero is dropped when only the point-first form fits.
        FixedCase{"noRoomForLeadingZero", 0.5, 7, 6, ".500000"},
        FixedCase{"negativeWithoutLeadingZero", -0.5, 8, 6, "-.500000"},
        FixedCase{"negativeStillTooWide", -0.5, 7, 6, "*******"},
        FixedCase{"zeroDecimalsOfSmallValue", 0.3, 2, 0, "0."},
        FixedCase{"onlyThePoint", 0.3, 1, 0, "."},
        FixedCase{"huge", 1.0E300, 10, 2, "**********"},
        FixedCase{"notANumber", kNaN, 10, 6, "       NaN"},
        FixedCase{"negativeNotANumberHasNoSign", -kNaN, 10, 6, "       NaN"},
        FixedCase{"infinity", kInf, 10, 6, "  Infinity"},
        FixedCase{"minusInfinity", -kInf, 10, 6, " -Infinity"},
        FixedCase{"notANumberTooNarrow", kNaN, 2, 0, "**"},
        FixedCase{"minusInfinityTooNarrow", -kInf, 8, 2, "********"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Away from ties, glibc's printf rounds the exact value correctly, so it serves as an independent
// reference for ordinary values (magnitudes from 1e-3 to 1e6 never round to zero at 6+ decimals
// and carry 40 or more binary fraction digits, so no exact tie can occur at these precisions).
TEST(RenderFixed, MatchesCorrectlyRoundedPrintfAwayFromTies) {
  std::mt19937_64 random(20240607);
  std::uniform_real_distribution<double> exponent(-3.0, 6.0);
  std::uniform_int_distribution<int> decimals(6, 12);
  for (int trial = 0; trial < 20000; ++trial) {
    const double magnitude = std::pow(10.0, exponent(random));
    const double value = trial % 2 == 0 ? magnitude : -magnitude;
    const int d = decimals(random);
    char reference[64];
    std::snprintf(reference, sizeof reference, "%30.*f", d, value);
    ASSERT_EQ(renderFixed(value, 30, d), reference) << "value " << value << " decimals " << d;
  }
}

// Every exact tie k / 2^(d+1) (k odd) at d decimals rounds up to (k * 5^d + 1) / 2 units of the
// last decimal, worked out here in integers.
TEST(RenderFixed, ExactTiesRoundAwayFromZero) {
  for (int d = 0; d <= 8; ++d) {
    std::int64_t fivePower = 1;
    for (int i = 0; i < d; ++i) fivePower *= 5;
    std::int64_t unit = 1;
    for (int i = 0; i < d; ++i) unit *= 10;
    for (std::int64_t k = 1; k < 400; k += 2) {
      const double value = std::ldexp(static_cast<double>(k), -(d + 1));
      const std::int64_t units = (k * fivePower + 1) / 2;
      std::string fraction = std::to_string(units % unit);
      fraction.insert(0, static_cast<std::size_t>(d) - (d == 0 ? 0 : fraction.size()), '0');
      if (d == 0) fraction.clear();
      const std::string magnitude = std::to_string(units / unit) + "." + fraction;
      const std::string expected(std::string(30 - magnitude.size(), ' ') + magnitude);
      ASSERT_EQ(renderFixed(value, 30, d), expected) << "k " << k << " d " << d;
      const std::string negative(std::string(29 - magnitude.size(), ' ') + "-" + magnitude);
      ASSERT_EQ(renderFixed(-value, 30, d), negative) << "k " << k << " d " << d;
    }
  }
}

struct IntegerCase {
  const char* name;
  std::int32_t value;
  int width;
  int minDigits;
  const char* expected;
};

class RenderIntegerTable : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(RenderIntegerTable, RendersField) {
  const auto& c = GetParam();
  EXPECT_EQ(renderInteger(c.value, c.width, c.minDigits), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderIntegerTable,
    ::testing::Values(IntegerCase{"zeroPadded", 1, 3, 3, "001"},
                      IntegerCase{"rightJustified", 12, 4, 1, "  12"},
                      IntegerCase{"negative", -1, 4, 1, "  -1"},
                      IntegerCase{"negativeZeroPadded", -5, 4, 3, "-005"},
                      IntegerCase{"negativePaddedTooWide", -12, 3, 3, "***"},
                      IntegerCase{"zero", 0, 3, 1, "  0"},
                      IntegerCase{"thousandInThreeDigits", 1000, 3, 3, "***"},
                      IntegerCase{"smallest", std::numeric_limits<std::int32_t>::min(), 11, 1,
                                  "-2147483648"},
                      IntegerCase{"largestTooWide", std::numeric_limits<std::int32_t>::max(), 5,
                                  1, "*****"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(RenderText, RightJustifiesShortAndCutsLongText) {
  EXPECT_EQ(renderText("G1", 9), "       G1");
  EXPECT_EQ(renderText("G1       ", 9), "G1       ");
  EXPECT_EQ(renderText("ABCDEFGHIJK", 9), "ABCDEFGHI");
  EXPECT_EQ(renderText("", 3), "   ");
}

struct FreeRealCase {
  const char* name;
  double value;
  const char* expected;
};

class RenderFreeRealTable : public ::testing::TestWithParam<FreeRealCase> {};

TEST_P(RenderFreeRealTable, RendersField) {
  const auto& c = GetParam();
  const auto text = renderFreeReal(c.value);
  EXPECT_EQ(text, c.expected);
  EXPECT_EQ(text.size(), 24U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFreeRealTable,
    ::testing::Values(
        FreeRealCase{"one", 1.0, "   1.00000000000000     "},
        FreeRealCase{"half", 0.5, "  0.500000000000000     "},
        FreeRealCase{"negative", -2.25, "  -2.25000000000000     "},
        FreeRealCase{"threeIntegerDigits", 123.456, "   123.456000000000     "},
        FreeRealCase{"fifteenIntegerDigits", 999999999999999.0, "   999999999999999.     "},
        FreeRealCase{"roundsLastIntegerDigit", 123456789012345.6, "   123456789012346.     "},
        FreeRealCase{"zero", 0.0, "  0.000000000000000E+000"},
        FreeRealCase{"negativeZero", -0.0, "  0.000000000000000E+000"},
        FreeRealCase{"belowTenth", 0.05, "  5.000000000000000E-002"},
        FreeRealCase{"tenToFifteen", 1.0E15, "  1.000000000000000E+015"},
        FreeRealCase{"negativeSmall", -1.5E-5, " -1.500000000000000E-005"},
        FreeRealCase{"justBelowTenth", 0.0999999999999999, "  9.999999999999989E-002"},
        FreeRealCase{"tenth", 0.1, "  0.100000000000000     "},
        // r reaches 0.1 or 1e15 after rounding to 15 digits: the form follows r.
        FreeRealCase{"roundsUpToTenth", 0.09999999999999999, "  0.100000000000000     "},
        FreeRealCase{"roundsUpToTenToFifteen", 999999999999999.9,
                     "  9.999999999999999E+014"},
        // 10 - 2^-49 rounds to 10.0000000000000: two integer digits, so 13 decimals.
        FreeRealCase{"roundsUpToTen", 10.0 - std::ldexp(1.0, -49), "   10.0000000000000     "},
        // Exact ties: 6557/2^16 at its 15th decimal, 2625/2^18 at its 16th digit.
        FreeRealCase{"fixedFormTie", 6557.0 / 65536.0, "  0.100051879882813     "},
        FreeRealCase{"exponentFormTie", 2625.0 / 262144.0, "  1.001358032226563E-002"},
        // From 1e15 to 1e16 the units digit is the sixteenth: .5 is a tie there.
        FreeRealCase{"exponentFormUnitsTie", 1623598138228686.5, "  1.623598138228687E+015"},
        FreeRealCase{"smallestSubnormal", 5.0E-324, "  4.940656458412465E-324"},
        FreeRealCase{"hugeNegative", -1.0E300, " -1.000000000000000E+300"},
        FreeRealCase{"third", 1.0 / 3.0, "  0.333333333333333     "},
        FreeRealCase{"notANumber", kNaN, "                     NaN"},
        FreeRealCase{"infinity", kInf, "                Infinity"},
        FreeRealCase{"minusInfinity", -kInf, "               -Infinity"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Away from ties and the form boundaries, printf's correctly rounded %.*f and %.*E give the same
// digits.
TEST(RenderFreeReal, MatchesPrintfDigitsInBothForms) {
  std::mt19937_64 random(987654321);
  std::uniform_real_distribution<double> exponent(-12.0, 20.0);
  for (int trial = 0; trial < 20000; ++trial) {
    const double magnitude = std::pow(10.0, exponent(random));
    if (magnitude > 0.0999 && magnitude < 0.1001) continue;
    if (magnitude > 0.999e15 && magnitude < 1.001e15) continue;
    const double value = trial % 2 == 0 ? magnitude : -magnitude;
    char reference[64];
    if (magnitude >= 0.1 && magnitude < 1.0E15) {
      const int integerDigits = magnitude < 1.0 ? 0 : static_cast<int>(std::floor(
                                                          std::log10(magnitude))) + 1;
      // Near a power of ten log10 may be off by one; those few values are skipped.
      if (std::fabs(std::log10(magnitude) - std::round(std::log10(magnitude))) < 1e-9) continue;
      const int decimals = 15 - integerDigits;
      // An exact tie (value * 2^(decimals + 1) an odd integer) rounds to even in printf: skipped.
      const double scaled = std::ldexp(magnitude, decimals + 1);
      if (scaled == std::floor(scaled)) continue;
      // '#' keeps the point when no decimal follows.
      std::snprintf(reference, sizeof reference, "%#19.*f     ", decimals, value);
    } else {
      // From 1e15 to 1e16 the sixteenth digit is the units digit: x.5 is an exact tie there.
      if (magnitude < 1.0E16 && std::ldexp(magnitude, 1) == std::floor(std::ldexp(magnitude, 1))) {
        continue;
      }
      char digits[64];
      std::snprintf(digits, sizeof digits, "%.15E", value);
      // printf writes at least two exponent digits; the field uses three.
      std::string text = digits;
      const auto e = text.find('E');
      std::string exponentDigits = text.substr(e + 2);
      exponentDigits.insert(0, 3 - exponentDigits.size(), '0');
      text = text.substr(0, e + 2) + exponentDigits;
      std::snprintf(reference, sizeof reference, "%24s", text.c_str());
    }
    ASSERT_EQ(renderFreeReal(value), reference) << "value " << value;
  }
}

}  // namespace
}  // namespace kintrace
