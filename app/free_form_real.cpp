#include "app/free_form_real.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace kintrace {
namespace {

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '/'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Number of digits at the start of `text`.
std::size_t countDigits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && isDigit(text[n])) ++n;
  return n;
}

// Checks `token` against the number grammar and returns it in the form std::from_chars reads:
// no leading '+', the exponent letter as 'e'. Returns an empty string when it does not match.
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

std::optional<double> parseFreeFormReal(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t end = start;
  while (end < text.size() && !isSeparator(text[end])) ++end;

  const std::string number = normalizedNumber(text.substr(start, end - start));
  if (number.empty()) return std::nullopt;

  // from_chars reads independently of the process locale and rounds correctly.
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc{} || ptr != number.data() + number.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace kintrace
