/*
 * Adds the absolute value of each entry to the running sum at the same position, so sums must hold
 * its starting values before the first call; addMagnitudes forwards to the kernel activeKernels()
 * supplies.
 */
#include "numeric/row_sums.h"

#include <cmath>

#include "numeric/kernel_variants.h"
#include "numeric/vector_kernel.h"
#include "numeric/vector_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kintrace {

namespace kernels {

void addMagnitudesPortable(double* sums, const double* values, int count) {
  for (int k = 0; k < count; ++k) sums[k] = sums[k] + std::fabs(values[k]);
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) void addMagnitudesAvx2(double* sums, const double* values,
                                                       int count) {
  // Every bit but the sign bit is set, so the AND turns -2.5 into 2.5, as std::fabs does.
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256d value = _mm256_and_pd(_mm256_loadu_pd(values + k), magnitude);
    _mm256_storeu_pd(sums + k, _mm256_add_pd(_mm256_loadu_pd(sums + k), value));
  }
  addMagnitudesPortable(sums + k, values + k, count - k);
}

__attribute__((target("avx512f"))) void addMagnitudesAvx512(double* sums, const double* values,
                                                           int count) {
  // The mask stays an integer vector because the AND on doubles needs AVX512DQ, beyond the avx512f
  // target.
  const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffffLL);
  for (int k = 0; k < count; k += 8) {
    // With count 11, count - k is 11 and then 3: the mask replaces a scalar tail and keeps the
    // last pass within the arrays.
    const __mmask8 present = firstLanes(count - k);
    const __m512d value = _mm512_castsi512_pd(_mm512_and_si512(
        _mm512_castpd_si512(_mm512_maskz_loadu_pd(present, values + k)), magnitude));
    _mm512_mask_storeu_pd(sums + k, present,
                          _mm512_add_pd(_mm512_maskz_loadu_pd(present, sums + k), value));
  }
}

#endif

}  // namespace kernels

void addMagnitudes(double* sums, const double* values, int count) {
  activeKernels().addMagnitudes(sums, values, count);
}

}  // namespace kintrace
