#include "app/short_number_text.h"
#include "output/number_text.h"

#include <algorithm>
#include <cmath>
#include <charconv>

namespace kintrace {
namespace {

// The texts of the values that are not finite, shared by both forms.
bool nonFiniteText(double value, std::string& text) {
  if (std::isnan(value)) {
    text = "nan";
    return true;
  }
  if (std::isinf(value)) {
    text = value > 0 ? "inf" : "-inf";
    return true;
  }
  return false;
}

}  // namespace

std::string shortNumberText(double value) {
  std::string text;
  if (nonFiniteText(value, text)) return text;
  if (value == 0.0) return "0";
  int digits = 1;
  for (; digits < 17; ++digits) {
    const std::string candidate = significantNumberText(value, digits);
    double back = 0.0;
    std::from_chars(candidate.data(), candidate.data() + candidate.size(), back);
    if (back == value) break;
  }
  // %g writes 100 with one digit as 1e+02; whole numbers of up to 17 digits read better in full.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  if (exponent >= 0 && exponent < 17) digits = std::max(digits, exponent + 1);
  return significantNumberText(value, digits);
}

std::string figureText(double value) {
  std::string text;
  if (nonFiniteText(value, text)) return text;
  if (value == 0.0) return "0";
  return exponentNumberText(value, 3);
}

}  // namespace kintrace
