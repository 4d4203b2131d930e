#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace kintrace {

// Storage for the simplex kernels: the first element sits on a 64-byte boundary (a cache line,
// and the width of the widest vector the kernels use), so that columns whose length is padded to
// a multiple of eight doubles start on one too and vector loads never straddle two lines.
inline constexpr std::size_t kernelAlignment = 64;

// The padded length of a column of `rowCount` doubles: the next multiple of eight.
inline constexpr int paddedColumnLength(int rowCount) { return (rowCount + 7) / 8 * 8; }

template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  CacheLineAllocator() = default;
  template <typename U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t{kernelAlignment}));
  }
  void deallocate(T* pointer, std::size_t) {
    ::operator delete(pointer, std::align_val_t{kernelAlignment});
  }
  template <typename U>
  bool operator==(const CacheLineAllocator<U>&) const {
    return true;
  }
};

using AlignedDoubles = std::vector<double, CacheLineAllocator<double>>;

}  // namespace kintrace
