#include "app/natural_order.h"

#include <cctype>
#include <cstddef>

namespace kintrace {
namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Compares the digit runs starting at a[i] and b[j] by value, moving i and j past them: negative,
// zero or positive as the first run's value is less, equal or greater. Works on any length of
// digits (no overflow): leading zeros are skipped, then the longer run is the larger value.
int compareDigitRuns(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
  while (i < a.size() && a[i] == '0') ++i;
  while (j < b.size() && b[j] == '0') ++j;
  const std::size_t aStart = i;
  const std::size_t bStart = j;
  while (i < a.size() && isDigit(a[i])) ++i;
  while (j < b.size() && isDigit(b[j])) ++j;
  const std::size_t aLength = i - aStart;
  const std::size_t bLength = j - bStart;
  if (aLength != bLength) return aLength < bLength ? -1 : 1;
  return a.substr(aStart, aLength).compare(b.substr(bStart, bLength));
}

}  // namespace

bool naturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      const int order = compareDigitRuns(a, i, b, j);
      if (order != 0) return order < 0;
      continue;
    }
    const char x = folded(a[i]);
    const char y = folded(b[j]);
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();  // the shorter rest comes first
  return a < b;
}

}  // namespace kintrace
