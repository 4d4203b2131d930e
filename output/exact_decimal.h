#pragma once

// Exact decimal digits of a double and rounding of those digits, half away from zero.
// Private to the output library: the renderers build every number from these.

#include <string>

namespace kintrace::detail {

// A non-negative decimal number 0.d1d2d3... x 10^pointPosition.
// `digits` holds no leading zero; it is "0" (with pointPosition 1) for zero.
struct DecimalDigits {
  std::string digits;
  int pointPosition = 1;
};

// The exact decimal expansion of |value| (every double is a finite decimal). Needs a finite value.
// Trailing zeros are dropped.
DecimalDigits exactDecimal(double value);

// `exact` rounded to `decimals` digits after the point, half away from zero: an exact tie rounds up
// the magnitude. Returns the rounded number as its integer part (empty when zero) and exactly
// `decimals` fraction digits.
struct FixedDigits {
  std::string integerPart;
  std::string fractionPart;
  bool isZero = true;
};
FixedDigits roundToDecimals(const DecimalDigits& exact, int decimals);

// `exact` rounded to `significant` digits (>= 1), half away from zero. The result's `digits` has
// exactly `significant` digits (trailing zeros kept) unless the value is zero.
DecimalDigits roundToSignificant(const DecimalDigits& exact, int significant);

}  // namespace kintrace::detail
