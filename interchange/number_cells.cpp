// Reading numbers from table cells and writing numbers that read back exactly.
#include "interchange/number_cells.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kintrace::interchange {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Writes to value only when it returns Number, so for a Missing or NotANumber cell the caller's
// variable keeps what it held.
CellKind classifyNumberCell(std::string_view cell, double& value) {
  for (std::string_view mark : {"", "na", "n/a", "nan", "null", "-"}) {
    if (equalsIgnoringCase(cell, mark)) return CellKind::Missing;
  }
  // from_chars does not accept a leading plus, so one is dropped here: "+1.5" is parsed as "1.5".
  std::string_view digits = cell;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // from_chars would take "inf" and "nan" spellings and a second sign; only plain numbers pass.
  if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits.front())) ||
                          digits.front() == '.' || digits.front() == '-')) {
    return CellKind::NotANumber;
  }
  // With the plus already removed, "+-3" would otherwise be read as -3.
  if (digits.front() == '-' && cell.front() == '+') return CellKind::NotANumber;
  double parsed = 0.0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // Text left over after the number, as in "3.5x", makes end fall short. A range error such as
  // "1e999" sets error, and "-inf", which gets past the first-character test, is stopped by
  // isfinite.
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(parsed)) {
    return CellKind::NotANumber;
  }
  value = parsed;
  return CellKind::Number;
}


}  // namespace kintrace::interchange
