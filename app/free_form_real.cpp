/*
 * Cuts the first token out of the text and leaves the judgement of its form and value to
 * readDecimalNumber.
 */
#include "app/free_form_real.h"

#include "engine/decimal_number.h"

namespace kintrace {
namespace {

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '/'; }

}  // namespace

std::optional<double> parseFreeFormReal(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  // A separator at start leaves an empty token: for ",5" end stays equal to start.
  std::size_t end = start;
  while (end < text.size() && !isSeparator(text[end])) ++end;

  const DecimalNumber number = readDecimalNumber(text.substr(start, end - start));
  if (number.form != DecimalNumberForm::Number) return std::nullopt;
  return number.value;
}

}  // namespace kintrace
