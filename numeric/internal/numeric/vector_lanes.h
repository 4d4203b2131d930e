#pragma once

// Lane masks of the eight-lane (AVX-512) kernels.

namespace kintrace {

// The mask of the first min(count, 8) lanes of an eight-lane vector (count >= 0): the lanes that
// hold entries when `count` entries are left.
constexpr unsigned char firstLanes(int count) {
  return count >= 8 ? static_cast<unsigned char>(0xff)
                    : static_cast<unsigned char>((1u << static_cast<unsigned>(count)) - 1u);
}

}  // namespace kintrace
