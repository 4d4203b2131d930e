/*
 * Runs the ratio test of a pivot step: among rows 1..m whose pivot column entry lies below
 * -tolerance, it finds the smallest -constants[i] / pivotColumn[i] and records each row's ratio.
 * The portable loop defines the result, and the AVX2 and AVX-512 forms compute it four or eight
 * rows at a time. The AVX2 form hands its leftover rows to the portable one, while the AVX-512
 * form masks them. The public entry point calls whichever form the active kernel table holds.
 */
#include "numeric/smallest_ratio.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/kernel_variants.h"
#include "numeric/vector_kernel.h"
#include "numeric/vector_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kintrace {

namespace kernels {

// Stored in ratios[i] for a row that does not limit. A limiting row can also yield NaN, so anyNaN
// has to be reported separately.
constexpr double notLimiting = std::numeric_limits<double>::quiet_NaN();
constexpr double plusInfinity = std::numeric_limits<double>::infinity();

// All three arrays are 1-based: elements 1..m are used and element 0 is never touched. With
// constants 6 and 4 against pivot entries -2 and -4, the ratios are 3 and 1 and the value is 1. If
// m is 0 or no row limits, the value stays +infinity.
SmallestRatio smallestRatioPortable(const double* constants, const double* pivotColumn, int m,
                                    double tolerance, double* ratios) {
  SmallestRatio result;
  double smallest = plusInfinity;
  for (int i = 1; i <= m; ++i) {
    // Written as a negated less-than so that a NaN pivot entry counts as not limiting; testing >=
    // instead would let it through.
    if (!(pivotColumn[i] < -tolerance)) {
      ratios[i] = notLimiting;
      continue;
    }
    const double ratio = -constants[i] / pivotColumn[i];
    ratios[i] = ratio;
    result.anyLimiting = true;
    // A NaN fails every comparison, so without this branch it would drop out of the minimum
    // unnoticed.
    if (std::isnan(ratio)) {
      result.anyNaN = true;
    } else if (ratio < smallest) {
      smallest = ratio;
    }
  }
  result.value = smallest;
  return result;
}

#if defined(__x86_64__)

// The running minima start at +infinity and take only the ordered lanes of limiting constraints;
// a smallest ratio of +infinity is told apart from "none" by anyLimiting and anyNaN.

__attribute__((target("avx2"))) SmallestRatio smallestRatioAvx2(const double* constants,
                                                                const double* pivotColumn,
                                                                int m, double tolerance,
                                                                double* ratios) {
  const __m256d limit = _mm256_set1_pd(-tolerance);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d nan = _mm256_set1_pd(notLimiting);
  __m256d smallest = _mm256_set1_pd(plusInfinity);
  __m256d limitingSeen = _mm256_setzero_pd();
  __m256d nanSeen = _mm256_setzero_pd();
  int i = 1;
  // Runs while rows i..i+3 all exist, that is i + 3 <= m.
  for (; i + 4 <= m + 1; i += 4) {
    const __m256d column = _mm256_loadu_pd(pivotColumn + i);
    // The ordered compare is false for NaN, matching the portable test.
    const __m256d limiting = _mm256_cmp_pd(column, limit, _CMP_LT_OQ);
    // Exact negation: only the sign bit flips, as in -constants[i].
    const __m256d ratio =
        _mm256_div_pd(_mm256_xor_pd(_mm256_loadu_pd(constants + i), sign), column);
    // Lanes that limit and whose ratio is a number; the division also ran in the other lanes,
    // whose results are discarded.
    const __m256d ordered = _mm256_and_pd(limiting, _mm256_cmp_pd(ratio, ratio, _CMP_ORD_Q));
    limitingSeen = _mm256_or_pd(limitingSeen, limiting);
    nanSeen = _mm256_or_pd(nanSeen, _mm256_andnot_pd(ordered, limiting));
    smallest = _mm256_blendv_pd(smallest, _mm256_min_pd(ratio, smallest), ordered);
    _mm256_storeu_pd(ratios + i, _mm256_blendv_pd(nan, ratio, limiting));
  }
  // Shifting each pointer by i - 1 makes the callee's element 1 the element i here. With m = 6 the
  // loop covers rows 1..4 and leaves i = 5, so the call gets pointers moved by 4 and a count of 2.
  SmallestRatio rest = smallestRatioPortable(constants + (i - 1), pivotColumn + (i - 1), m + 1 - i,
                                             tolerance, ratios + (i - 1));
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, smallest);
  double value = rest.value;
  for (const double lane : lanes) value = lane < value ? lane : value;
  rest.anyLimiting = rest.anyLimiting || _mm256_movemask_pd(limitingSeen) != 0;
  rest.anyNaN = rest.anyNaN || _mm256_movemask_pd(nanSeen) != 0;
  rest.value = value;
  return rest;
}

__attribute__((target("avx512f"))) SmallestRatio smallestRatioAvx512(const double* constants,
                                                                    const double* pivotColumn,
                                                                    int m, double tolerance,
                                                                    double* ratios) {
  const __m512d limit = _mm512_set1_pd(-tolerance);
  // The sign flip is done on integers because the floating-point 512-bit xor needs AVX512DQ,
  // beyond the avx512f target.
  const __m512i sign = _mm512_set1_epi64(static_cast<long long>(UINT64_C(0x8000000000000000)));
  const __m512d nan = _mm512_set1_pd(notLimiting);
  __m512d smallest = _mm512_set1_pd(plusInfinity);
  __mmask8 limitingSeen = 0;
  __mmask8 nanSeen = 0;
  for (int i = 1; i <= m; i += 8) {
    // With m = 10 the second pass starts at i = 9 with 2 rows left; masked loads and the masked
    // store then keep off elements past m.
    const __mmask8 present = firstLanes(m + 1 - i);
    const __m512d column = _mm512_maskz_loadu_pd(present, pivotColumn + i);
    const __mmask8 limiting = _mm512_mask_cmp_pd_mask(present, column, limit, _CMP_LT_OQ);
    // Exact negation: only the sign bit flips, as in -constants[i].
    const __m512d negated = _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(_mm512_maskz_loadu_pd(present, constants + i)), sign));
    // Lanes that do not limit take NaN from the first operand, so the vector can be stored as it
    // is.
    const __m512d ratio = _mm512_mask_div_pd(nan, limiting, negated, column);
    const __mmask8 ordered = _mm512_mask_cmp_pd_mask(limiting, ratio, ratio, _CMP_ORD_Q);
    limitingSeen = static_cast<__mmask8>(limitingSeen | limiting);
    nanSeen = static_cast<__mmask8>(nanSeen | (limiting & ~ordered));
    smallest = _mm512_mask_min_pd(smallest, ordered, ratio, smallest);
    _mm512_mask_storeu_pd(ratios + i, present, ratio);
  }
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, smallest);
  SmallestRatio result;
  result.value = plusInfinity;
  for (const double lane : lanes) result.value = lane < result.value ? lane : result.value;
  result.anyLimiting = limitingSeen != 0;
  result.anyNaN = nanSeen != 0;
  return result;
}

#endif

}  // namespace kernels

SmallestRatio smallestRatio(const double* constants, const double* pivotColumn, int m,
                            double tolerance, double* ratios) {
  return activeKernels().smallestRatio(constants, pivotColumn, m, tolerance, ratios);
}

}  // namespace kintrace
