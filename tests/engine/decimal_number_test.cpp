// The number grammar shared by the data file and the window's fields: what reads as a number,
// what is not one, and what is one beyond a double's range.
#include "engine/decimal_number.h"

#include <gtest/gtest.h>

#include <string>

namespace kintrace {
namespace {

// Runs readDecimalNumber over a table of tokens and checks both the form it reports and the value
// it leaves. Each row of the suite at the end becomes one run of the TEST_P body, with its name
// used in the test's name and in failure output.
struct NumberCase {
  const char* name;
  std::string token;
  DecimalNumberForm form;
  double value;  // expected when form is Number
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in NumberCase's namespace;
// otherwise the parameter is printed as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class ReadDecimalNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadDecimalNumber, ReadsTheWholeTokenOrNothing) {
  const NumberCase& c = GetParam();
  const DecimalNumber number = readDecimalNumber(c.token);
  EXPECT_EQ(number.form, c.form);
  if (c.form == DecimalNumberForm::Number) {
    // The comparison is exact: "1D-2" has to give the same double as the literal 0.01, so a result
    // one rounding step away fails.
    EXPECT_EQ(number.value, c.value);
  } else {
    // Both failing forms must leave 0: "0.5x" may not leak the 0.5 before the letter, nor "1e999"
    // an infinity.
    EXPECT_EQ(number.value, 0.0);
  }
}

// The names become parts of test names, so they must be unique and hold only letters, digits or
// underscores. "Largest" is the greatest finite double and still a Number.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ReadDecimalNumber,
    ::testing::Values(NumberCase{"Integer", "3", DecimalNumberForm::Number, 3.0},
                      NumberCase{"PlusSign", "+0.25", DecimalNumberForm::Number, 0.25},
                      NumberCase{"MinusSign", "-1.5", DecimalNumberForm::Number, -1.5},
                      NumberCase{"LeadingPoint", ".5", DecimalNumberForm::Number, 0.5},
                      NumberCase{"TrailingPoint", "5.", DecimalNumberForm::Number, 5.0},
                      NumberCase{"ExponentD", "1D-2", DecimalNumberForm::Number, 0.01},
                      NumberCase{"ExponentLowerD", "25d-1", DecimalNumberForm::Number, 2.5},
                      NumberCase{"ExponentE", "1.5E+3", DecimalNumberForm::Number, 1500.0},
                      NumberCase{"Largest", "1.7976931348623157e308", DecimalNumberForm::Number,
                                 1.7976931348623157e308},
                      NumberCase{"Empty", "", DecimalNumberForm::NotANumber, 0.0},
                      NumberCase{"SignOnly", "-", DecimalNumberForm::NotANumber, 0.0},
                      NumberCase{"PointOnly", ".", DecimalNumberForm::NotANumber, 0.0},
                      NumberCase{"ExponentWithoutDigits", "1e", DecimalNumberForm::NotANumber, 0.0},
                      NumberCase{"LettersAfter", "0.5x", DecimalNumberForm::NotANumber, 0.0},
                      NumberCase{"Blank", "0.5 ", DecimalNumberForm::NotANumber, 0.0},
                      NumberCase{"RepeatCount", "2*0.5", DecimalNumberForm::NotANumber, 0.0},
                      NumberCase{"Infinity", "inf", DecimalNumberForm::NotANumber, 0.0},
                      NumberCase{"Hexadecimal", "0x10", DecimalNumberForm::NotANumber, 0.0},
                      NumberCase{"TooLarge", "1e999", DecimalNumberForm::OutOfRange, 0.0},
                      NumberCase{"TooLargeWithD", "-2D400", DecimalNumberForm::OutOfRange, 0.0}),
    [](const ::testing::TestParamInfo<NumberCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kintrace
