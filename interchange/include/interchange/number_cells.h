#pragma once

#include <string>
#include <string_view>

namespace kintrace::interchange {

enum class CellKind {
  Number,     // a finite decimal or exponent number; the value is stored
  Missing,    // empty, or a usual mark of a missing value: NA, N/A, NaN, null, "-" (any case)
  NotANumber  // anything else, infinities included
};

// Classifies a trimmed table cell and, for a number, stores its value in `value` (an optional
// leading '+' is accepted; the whole cell must be the number). `value` is left alone otherwise.
CellKind classifyNumberCell(std::string_view cell, double& value);

}  // namespace kintrace::interchange
