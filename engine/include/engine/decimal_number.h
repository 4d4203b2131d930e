#pragma once

#include <string_view>

namespace kintrace {

// How a text reads as a decimal number.
enum class DecimalNumberForm {
  Number,      // a number of the grammar whose value a double holds
  NotANumber,  // not of the grammar
  OutOfRange,  // of the grammar, but beyond the range of a double
};

struct DecimalNumber {
  DecimalNumberForm form = DecimalNumberForm::NotANumber;
  double value = 0.0;  // the value, correctly rounded, when form is Number; 0.0 otherwise
};

// Reads the whole of `token` as a decimal number of the grammar that the data file and the
// window's number fields share: an optional sign, digits with an optional decimal point (at least
// one digit in all), and an optional exponent whose letter is E, e, D or d, followed by an optional
// sign and at least one digit. "3" reads as 3.0, "1D-2" as 0.01, ".5" as 0.5. No blanks, no
// repeat counts, no "inf" or "nan". The reading does not depend on the process locale.
DecimalNumber readDecimalNumber(std::string_view token);

}  // namespace kintrace
