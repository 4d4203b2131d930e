#include "app/free_form_real.h"

#include "engine/decimal_number.h"

namespace kintrace {
namespace {

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '/'; }

// Where the number of `text` ends: the first separator after the leading blanks (or the end).
std::size_t numberEnd(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && !isSeparator(text[end])) ++end;
  return end;
}

}  // namespace

std::string_view textAfterNumber(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string_view rest = text.substr(numberEnd(text, start));
  const std::size_t first = rest.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // A blank separator is only a gap before the further text; a comma or slash is part of it.
  rest = rest.substr(rest[0] == ' ' ? first : 0);
  return rest.substr(0, rest.find_last_not_of(' ') + 1);
}

std::optional<double> parseFreeFormReal(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t end = numberEnd(text, start);
  const DecimalNumber number = readDecimalNumber(text.substr(start, end - start));
  if (number.form != DecimalNumberForm::Number) return std::nullopt;
  return number.value;
}

}  // namespace kintrace
