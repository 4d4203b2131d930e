// Locale-free number text, all from std::to_chars (the C locale's printf forms by definition).
#include "output/number_text.h"

#include <charconv>
#include <system_error>

namespace kintrace {
namespace {

// Room for any double in any of the forms below: "%.17f" of 1e308 takes 309 + 1 + 17 digits.
constexpr std::size_t kBufferBytes = 400;

template <typename... Format>
std::string charsOf(double value, Format... format) {
  char buffer[kBufferBytes];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  // Cannot happen with kBufferBytes; an empty text would show it rather than a wrong number.
  if (written.ec != std::errc()) return {};
  return std::string(buffer, written.ptr);
}

}  // namespace

std::string shortestNumberText(double value) { return charsOf(value); }

std::string significantNumberText(double value, int significant) {
  return charsOf(value, std::chars_format::general, significant);
}

std::string seventeenDigitText(double value) { return significantNumberText(value, 17); }

std::string fixedNumberText(double value, int decimals) {
  return charsOf(value, std::chars_format::fixed, decimals);
}

std::string exponentNumberText(double value, int decimals) {
  return charsOf(value, std::chars_format::scientific, decimals);
}

}  // namespace kintrace
