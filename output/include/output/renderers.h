#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kintrace {

// Fixed-point field of exactly `width` characters with `decimals` decimals, right-justified;
// `width` asterisks when the value does not fit. NaN is "NaN", infinities "Infinity"/"-Infinity".
std::string renderFixed(double value, int width, int decimals);

// Integer field of exactly `width` characters, at least `minDigits` digits (zero-padded),
// right-justified; `width` asterisks when it does not fit.
std::string renderInteger(std::int32_t value, int width, int minDigits = 1);

// Text field of exactly `width` characters: right-justified when shorter, cut to its leftmost
// `width` characters when longer.
std::string renderText(std::string_view text, int width);

// Free-form double-precision value, exactly 24 characters (fixed form for 0.1 <= |r| < 1e15,
// otherwise exponent form with 16 significant digits and a three-digit exponent).
std::string renderFreeReal(double value);

}  // namespace kintrace
