#pragma once

#include <string_view>

namespace kintrace {

// Orders names as a person lists them: runs of digits compare by their value, so G2 comes before
// G10; the rest compares without regard to case (ASCII), and names that are equal so far are
// ordered by their exact bytes, so that the order is total. Leading zeros make no difference to
// the value (G02 and G2 differ only in the final tie-break).
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace kintrace
