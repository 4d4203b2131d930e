// The one number grammar of the data file and the window's fields.
#include "engine/decimal_number.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace kintrace {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Number of digits at the start of `text`.
std::size_t countDigits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && isDigit(text[n])) ++n;
  return n;
}

// Checks `token` against the grammar and returns it in the form std::from_chars reads: no
// leading '+', the exponent letter as 'e'. Returns an empty string when it does not match.
std::string normalizedNumber(std::string_view token) {
  std::string out;
  std::size_t pos = 0;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
    if (token[pos] == '-') out += '-';
    ++pos;
  }
  const std::size_t integerDigits = countDigits(token.substr(pos));
  out += token.substr(pos, integerDigits);
  pos += integerDigits;
  std::size_t fractionDigits = 0;
  if (pos < token.size() && token[pos] == '.') {
    ++pos;
    fractionDigits = countDigits(token.substr(pos));
    out += '.';
    out += token.substr(pos, fractionDigits);
    pos += fractionDigits;
  }
  if (integerDigits + fractionDigits == 0) return {};
  if (pos < token.size()) {
    const char letter = token[pos];
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return {};
    ++pos;
    out += 'e';
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
      out += token[pos];
      ++pos;
    }
    const std::size_t exponentDigits = countDigits(token.substr(pos));
    if (exponentDigits == 0) return {};
    out += token.substr(pos, exponentDigits);
    pos += exponentDigits;
  }
  if (pos != token.size()) return {};
  return out;
}

}  // namespace

DecimalNumber readDecimalNumber(std::string_view token) {
  const std::string number = normalizedNumber(token);
  if (number.empty()) return {};
  // from_chars reads independently of the process locale and rounds correctly; a value beyond
  // the range of a double is reported as out of range, never as an infinity.
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc{} || ptr != number.data() + number.size() || !std::isfinite(value)) {
    return {.form = DecimalNumberForm::OutOfRange};
  }
  return {.form = DecimalNumberForm::Number, .value = value};
}

}  // namespace kintrace
