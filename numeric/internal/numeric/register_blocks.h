#pragma once

// Kernels that keep a block of R vector registers of a column or row while every step passes over
// it come in one form per R, since the registers must be named at compile time. A loop picks the
// form for the registers a stretch needs from a table generated here.

#include <array>
#include <utility>

namespace kintrace {

// {&Block<1>::run, ..., &Block<Count>::run}: entry r - 1 is the form for r registers.
template <template <int> class Block, int Count>
constexpr auto registerBlockTable() {
  return []<int... R>(std::integer_sequence<int, R...>) {
    return std::array{&Block<R + 1>::run...};
  }(std::make_integer_sequence<int, Count>{});
}

}  // namespace kintrace
