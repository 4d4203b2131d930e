#include "output/renderers.h"

#include <cmath>
#include <cstdlib>

#include "exact_decimal.h"
#include "output/file_formats.h"

namespace kintrace {
namespace {

// Free-form real: total width, columns of the fixed form's number, and its significant digits.
constexpr int kFreeFixedColumns = 19;
constexpr int kFreeFixedDigits = 15;
constexpr int kFreeExponentDigits = 16;
constexpr int kFreeExponentWidth = 3;

std::string rightJustified(std::string_view text, int width) {
  const auto columns = static_cast<std::size_t>(width < 0 ? 0 : width);
  if (text.size() > columns) return std::string(columns, '*');
  std::string field(columns - text.size(), ' ');
  field.append(text);
  return field;
}

// "NaN", "Infinity" or "-Infinity" for a value that is not finite.
std::string_view nonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0.0 ? "-Infinity" : "Infinity";
}

}  // namespace

std::string renderFixed(double value, int width, int decimals) {
  if (!std::isfinite(value)) return rightJustified(nonFiniteText(value), width);
  const auto exact = detail::exactDecimal(value);
  const auto rounded = detail::roundToDecimals(exact, decimals);
  // A magnitude of at least 10^-(decimals + 1) has its first digit at or above that position.
  const bool reachesSignPosition = exact.digits != "0" && exact.pointPosition >= -decimals;
  const bool negative = value < 0.0 && (!rounded.isZero || reachesSignPosition);
  std::string text = negative ? "-" : "";
  text += rounded.integerPart;
  const auto withoutLeadingZero = text.size() + 1 + rounded.fractionPart.size();
  if (rounded.integerPart.empty() && withoutLeadingZero < static_cast<std::size_t>(width)) {
    text += '0';
  }
  text += '.';
  text += rounded.fractionPart;
  return rightJustified(text, width);
}

std::string renderInteger(std::int32_t value, int width, int minDigits) {
  const std::int64_t wide = value;
  std::string digits = std::to_string(wide < 0 ? -wide : wide);
  if (static_cast<int>(digits.size()) < minDigits) {
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  if (wide < 0) digits.insert(digits.begin(), '-');
  return rightJustified(digits, width);
}

std::string renderText(std::string_view text, int width) {
  const auto columns = static_cast<std::size_t>(width < 0 ? 0 : width);
  if (text.size() >= columns) return std::string(text.substr(0, columns));
  return rightJustified(text, width);
}

std::string renderFreeReal(double value) {
  if (!std::isfinite(value)) return rightJustified(nonFiniteText(value), freeRealWidth);
  const std::string sign = value < 0.0 ? "-" : "";
  const auto exact = detail::exactDecimal(value);
  if (exact.digits != "0") {
    // r = |value| to 15 significant digits; 0.1 <= r < 1e15 exactly when r has 0 to 15 integer
    // digits (0.1 is 0.1 x 10^0, 1e15 is 0.1 x 10^16).
    const auto r = detail::roundToSignificant(exact, kFreeFixedDigits);
    if (r.pointPosition >= 0 && r.pointPosition <= kFreeFixedDigits) {
      const int integerDigits = r.pointPosition;  // the k of "15 - k decimals"
      const auto fixed = detail::roundToDecimals(exact, kFreeFixedDigits - integerDigits);
      std::string text = sign;
      text += fixed.integerPart.empty() ? "0" : fixed.integerPart;
      text += '.';
      text += fixed.fractionPart;
      return rightJustified(text, kFreeFixedColumns) + std::string(5, ' ');
    }
  }
  // Exponent form: d.ddddddddddddddd E sign eee; zero is 0.000000000000000E+000.
  const auto mantissa = detail::roundToSignificant(exact, kFreeExponentDigits);
  std::string digits = mantissa.digits;
  digits.resize(kFreeExponentDigits, '0');
  const int exponent = exact.digits == "0" ? 0 : mantissa.pointPosition - 1;
  std::string exponentText = std::to_string(std::abs(exponent));
  exponentText.insert(0, static_cast<std::size_t>(kFreeExponentWidth) - exponentText.size(), '0');
  std::string text = sign;
  text += digits[0];
  text += '.';
  text += digits.substr(1);
  text += 'E';
  text += exponent < 0 ? '-' : '+';
  text += exponentText;
  return rightJustified(text, freeRealWidth);
}

}  // namespace kintrace
