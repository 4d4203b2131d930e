#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kintrace {

// Fixed-point field of exactly `width` characters with `decimals` decimals (width, decimals >= 0),
// right-justified. The exact stored value is rounded to `decimals` decimals, a tie away from zero.
// A value that rounds to zero keeps its minus sign only when its magnitude is at least
// 10^-(decimals + 1). The point is always written; "0" stands before it when the integer part is
// zero and the field has room for it. `width` asterisks when the result does not fit.
// NaN is "NaN", infinities "Infinity"/"-Infinity", right-justified (asterisks when too narrow).
std::string renderFixed(double value, int width, int decimals);

// Integer field of exactly `width` characters, at least `minDigits` digits (zero-padded),
// right-justified; `width` asterisks when it does not fit.
std::string renderInteger(std::int32_t value, int width, int minDigits = 1);

// Text field of exactly `width` characters: right-justified when shorter, cut to its leftmost
// `width` characters when longer.
std::string renderText(std::string_view text, int width);

// Free-form double-precision value, exactly 24 characters. With r = |value| rounded to 15
// significant digits: for 0.1 <= r < 1e15 the fixed form (15 significant digits, right-justified
// in 19 columns, then 5 blanks); otherwise, and for zero, the exponent form with 16 significant
// digits and a three-digit exponent, right-justified in 24 columns. Ties round away from zero.
// NaN, "Infinity" and "-Infinity" are right-justified in the 24 columns.
std::string renderFreeReal(double value);

}  // namespace kintrace
