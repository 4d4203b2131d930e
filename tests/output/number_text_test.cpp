/*
 * Checks the functions that turn a double into text, against printf and under a changed locale.
 * One list of doubles feeds both tests: the first compares the forms with snprintf's output and
 * reads the shortest one back, the second renders the list before and after a comma-decimal locale
 * is set and compares the strings. The printf comparison has to run in the C locale, since
 * snprintf takes its decimal point from the locale in force.
 */
#include "output/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "test_support/comma_decimal_locale.h"

namespace kintrace {
namespace {

const double kValues[] = {0.0,   -0.0,    0.5,     -0.25,  0.1,    1.0 / 3.0, 100.0,
                          1e-6,  1e20,    -1e-300, 5e-324, 1e308,  123456789012345678.0,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};

std::string printed(const char* format, int precision, double value) {
  // The longest text is 1e308 in fixed form with 6 decimals: 309 digits, the point and 6 more make
  // 316 characters, so it fits uncut.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, precision, value);
  return buffer;
}

// Each form against the C library's printf in the C locale, which is what it promises.
void expectPrintfForms() {
  for (double value : kValues) {
    SCOPED_TRACE(printed("%.*g", 17, value));
    for (int digits : {1, 6, 17}) {
      EXPECT_EQ(significantNumberText(value, digits), printed("%.*g", digits, value));
    }
    EXPECT_EQ(seventeenDigitText(value), printed("%.*g", 17, value));
    for (int decimals : {0, 2, 6}) {
      EXPECT_EQ(fixedNumberText(value, decimals), printed("%.*f", decimals, value));
      EXPECT_EQ(exponentNumberText(value, decimals), printed("%.*e", decimals, value));
    }
    // The shortest form reads back as the same double, sign of zero included.
    const std::string shortest = shortestNumberText(value);
    if (std::isfinite(value)) {
      double back = 0.0;
      std::from_chars(shortest.data(), shortest.data() + shortest.size(), back);
      // -0.0 == 0.0 is true, so the equality below would miss a lost minus sign.
      EXPECT_EQ(std::signbit(back), std::signbit(value));
      EXPECT_EQ(back, value);
    }
  }
}

// A program starts in the C locale until it calls setlocale, so printf is the C locale's here.
TEST(NumberText, FormsArePrintfsInTheCLocale) {
  expectPrintfForms();
  // The shorter of fixed and exponent notation is expected: 1e-06 rather than 0.000001, but 300
  // rather than 3e+02.
  const std::vector<std::pair<double, std::string>> shortest = {
      {0.5, "0.5"}, {-0.0, "-0"}, {1e-6, "1e-06"}, {1e20, "1e+20"}, {300.0, "300"},
      {0.1, "0.1"}, {std::nan(""), "nan"}, {-std::numeric_limits<double>::infinity(), "-inf"}};
  for (const auto& [value, text] : shortest) EXPECT_EQ(shortestNumberText(value), text);
}

TEST(NumberText, CommaDecimalLocaleChangesNoByte) {
  std::vector<std::string> inC;
  for (double value : kValues) {
    inC.push_back(shortestNumberText(value) + seventeenDigitText(value) +
                  fixedNumberText(value, 3) + exponentNumberText(value, 3));
  }
  // Set only after inC is filled, so the loop below compares texts made under two different
  // locales.
  testing::CommaDecimalLocale comma;
  ASSERT_TRUE(comma.active()) << comma.problem();
  for (std::size_t k = 0; k < std::size(kValues); ++k) {
    const double value = kValues[k];
    EXPECT_EQ(shortestNumberText(value) + seventeenDigitText(value) + fixedNumberText(value, 3) +
                  exponentNumberText(value, 3),
              inC[k]);
  }
  EXPECT_EQ(fixedNumberText(0.5, 1), "0.5");
}

}  // namespace
}  // namespace kintrace
