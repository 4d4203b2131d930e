#include "numeric/row_maximum.h"

#include <bit>
#include <cmath>
#include <limits>

#include "numeric/kernel_variants.h"
#include "numeric/vector_kernel.h"
#include "numeric/vector_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kintrace {

namespace kernels {

constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

// The first k in [begin, count) with values[k] == target, or -1.
int firstEqual(const double* values, int begin, int count, double target) {
  for (int k = begin; k < count; ++k) {
    if (values[k] == target) return k;
  }
  return -1;
}

int firstLargestEntryPortable(const double* values, int count) {
  double largest = minusInfinity;
  bool any = false;
  for (int k = 0; k < count; ++k) {
    if (std::isnan(values[k])) continue;
    any = true;
    if (values[k] > largest) largest = values[k];
  }
  return any ? firstEqual(values, 0, count, largest) : -1;
}

#if defined(__x86_64__)

// _mm*_max_pd(x, m) gives m when x is a NaN, so NaNs never reach the running maxima, which start
// at minus infinity. A row of minus infinities and NaNs only is told from a row of NaNs only by
// the search for minus infinity that follows.

__attribute__((target("avx2"))) int firstLargestEntryAvx2(const double* values, int count) {
  __m256d largest = _mm256_set1_pd(minusInfinity);
  int k = 0;
  for (; k + 4 <= count; k += 4) largest = _mm256_max_pd(_mm256_loadu_pd(values + k), largest);
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, largest);
  double target = minusInfinity;
  for (double lane : lanes) target = lane > target ? lane : target;
  for (; k < count; ++k) {
    if (values[k] > target) target = values[k];
  }
  const __m256d wanted = _mm256_set1_pd(target);
  for (k = 0; k + 4 <= count; k += 4) {
    const int equal =
        _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(values + k), wanted, _CMP_EQ_OQ));
    if (equal != 0) return k + std::countr_zero(static_cast<unsigned>(equal));
  }
  return firstEqual(values, k, count, target);
}

__attribute__((target("avx512f"))) int firstLargestEntryAvx512(const double* values, int count) {
  __m512d largest = _mm512_set1_pd(minusInfinity);
  int k = 0;
  // The masked form with every lane set: GCC 12 warns that the plain one's unused pass-through
  // register may be uninitialised.
  const __mmask8 all = static_cast<__mmask8>(0xff);
  for (; k + 8 <= count; k += 8) {
    largest = _mm512_mask_max_pd(largest, all, _mm512_loadu_pd(values + k), largest);
  }
  if (k < count) {
    const __mmask8 rest = firstLanes(count - k);
    largest = _mm512_mask_max_pd(largest, rest, _mm512_maskz_loadu_pd(rest, values + k), largest);
  }
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, largest);
  double target = minusInfinity;
  for (double lane : lanes) target = lane > target ? lane : target;
  const __m512d wanted = _mm512_set1_pd(target);
  for (k = 0; k < count; k += 8) {
    const __mmask8 present = firstLanes(count - k);
    const __mmask8 equal = _mm512_mask_cmp_pd_mask(
        present, _mm512_maskz_loadu_pd(present, values + k), wanted, _CMP_EQ_OQ);
    if (equal != 0) return k + std::countr_zero(static_cast<unsigned>(equal));
  }
  return -1;
}

#endif

}  // namespace kernels

int firstLargestEntry(const double* values, int count) {
  return activeKernels().firstLargestEntry(values, count);
}

}  // namespace kintrace
