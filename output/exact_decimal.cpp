#include "exact_decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace kintrace::detail {
namespace {

// Mantissa bits of an IEEE double, hidden bit included.
constexpr int kMantissaBits = 53;

// Upper bound on the significant decimal digits of |value|. Write |value| = M * 2^e with M odd
// and M < 2^53 (so M has at most 16 digits). For e >= 0 the digits are those of M * 2^e: at most
// 16 + e. For e < 0, |value| = M * 5^-e / 10^-e, and M * 5^-e has at most 16 + ceil(0.7 * -e)
// digits. So 17 + |e| always suffices; a value of moderate size needs 70 or so.
int significantDigitBound(double magnitude) {
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, kMantissaBits));
  const int binaryExponent = exponent - kMantissaBits + std::countr_zero(mantissa);
  return 17 + std::abs(binaryExponent);
}

// Adds one unit in the last place to a string of decimal digits; may lengthen it by one digit.
void incrementDigits(std::string& digits) {
  // Invariant: every digit right of `position` has wrapped from 9 to 0 and carries into it.
  for (auto position = digits.size(); position-- > 0;) {
    if (digits[position] != '9') {
      ++digits[position];
      return;
    }
    digits[position] = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

DecimalDigits exactDecimal(double value) {
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) return {"0", 1};
  // Largest bound: 17 + 1074 digits for the smallest subnormal, plus point, sign and exponent.
  std::array<char, 1200> buffer{};
  const int precision = significantDigitBound(magnitude);
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific, precision);
  // Scientific form: one digit, '.', `precision` digits, 'e', signed exponent.
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const auto exponentAt = text.find('e');
  DecimalDigits exact;
  exact.digits.reserve(exponentAt);
  exact.digits.push_back(text[0]);
  exact.digits.append(text.substr(2, exponentAt - 2));
  while (exact.digits.size() > 1 && exact.digits.back() == '0') exact.digits.pop_back();
  int exponent = 0;
  const auto exponentText = text.substr(exponentAt + 1);
  const char* begin = exponentText.data() + (exponentText.front() == '+' ? 1 : 0);
  std::from_chars(begin, exponentText.data() + exponentText.size(), exponent);
  exact.pointPosition = exponent + 1;
  return exact;
}

FixedDigits roundToDecimals(const DecimalDigits& exact, int decimals) {
  const bool exactIsZero = exact.digits == "0";
  // `units` is the rounded magnitude counted in units of 10^-decimals, as decimal digits.
  std::string units;
  const int keep = exact.pointPosition + decimals;  // digits of `exact` at or above that unit
  if (exactIsZero || keep < 0) {
    units = "0";
  } else if (keep == 0) {
    units = exact.digits[0] >= '5' ? "1" : "0";
  } else {
    const auto keptCount = static_cast<std::size_t>(keep);
    units = exact.digits.substr(0, keptCount);
    units.resize(keptCount, '0');
    // The dropped digits are at least one half unit exactly when the first of them is 5 or more.
    if (keptCount < exact.digits.size() && exact.digits[keptCount] >= '5') incrementDigits(units);
  }
  FixedDigits rounded;
  rounded.isZero = units.find_first_not_of('0') == std::string::npos;
  const auto fractionCount = static_cast<std::size_t>(decimals);
  if (units.size() > fractionCount) {
    rounded.integerPart = units.substr(0, units.size() - fractionCount);
    rounded.fractionPart = units.substr(units.size() - fractionCount);
    if (rounded.integerPart.find_first_not_of('0') == std::string::npos) rounded.integerPart.clear();
  } else {
    rounded.fractionPart = std::string(fractionCount - units.size(), '0') + units;
  }
  return rounded;
}

DecimalDigits roundToSignificant(const DecimalDigits& exact, int significant) {
  if (exact.digits == "0") return exact;
  const auto keptCount = static_cast<std::size_t>(significant);
  DecimalDigits rounded{exact.digits.substr(0, keptCount), exact.pointPosition};
  rounded.digits.resize(keptCount, '0');
  if (keptCount < exact.digits.size() && exact.digits[keptCount] >= '5') {
    incrementDigits(rounded.digits);
    if (rounded.digits.size() > keptCount) {  // 99..9 became 100..0: one more integer digit
      rounded.digits.pop_back();
      ++rounded.pointPosition;
    }
  }
  return rounded;
}

}  // namespace kintrace::detail
