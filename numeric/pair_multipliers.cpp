#include "numeric/pair_multipliers.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "numeric/column_pairs.h"
#include "numeric/kernel_variants.h"
#include "numeric/vector_kernel.h"
#include "numeric/vector_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kintrace {

namespace kernels {

// Variables [begin, end) one by one; the tests are combined without branches, since whether a
// multiplier is 0 follows no pattern and an underflow is rare.
void pairMultipliersInRange(double* multipliers, double* rowMultipliers, const char* roles,
                            double piv, int begin, int end, std::vector<int>& splits) {
  for (int k = begin; k < end; ++k) {
    const double own = multipliers[k];
    if (roles[k] != derivedColumn) {
      rowMultipliers[k] = own;
      continue;
    }
    const double stored = multipliers[k - 1];
    const double product = -stored * piv;
    const bool underflows = (stored != 0.0) & (product == 0.0) & !std::signbit(product);
    if (underflows) [[unlikely]] {
      rowMultipliers[k] = own;
      splits.push_back(k - 1);
      continue;
    }
    rowMultipliers[k] = partnerEntry(stored);
    multipliers[k] = 0.0;
  }
}

void pairMultipliersPortable(double* multipliers, double* rowMultipliers, const char* roles,
                             double piv, int count, std::vector<int>& splits) {
  pairMultipliersInRange(multipliers, rowMultipliers, roles, piv, 1, count, splits);
}

#if defined(__x86_64__)

// Eight variables at a time: a derived partner's stored multiplier is the one just before it
// (stored columns keep their multipliers, so it is the value the step found). A block with an
// underflow goes one by one.
__attribute__((target("avx512f"))) void pairMultipliersAvx512(double* multipliers,
                                                             double* rowMultipliers,
                                                             const char* roles, double piv,
                                                             int count,
                                                             std::vector<int>& splits) {
  const __m512i sign = _mm512_set1_epi64(static_cast<long long>(UINT64_C(0x8000000000000000)));
  const __m512d reciprocal = _mm512_set1_pd(piv);
  const __m512d zero = _mm512_setzero_pd();
  // The multipliers of the previous block as loaded, before this pass changed any: a load from
  // one place earlier would straddle the store just made, which the processor cannot forward.
  __m512i previous = _mm512_castpd_si512(_mm512_set1_pd(multipliers[0]));
  for (int k = 1; k < count; k += 8) {
    const int length = count - k < 8 ? count - k : 8;
    const __mmask8 present = firstLanes(length);
    unsigned partnerBits = 0;
    if (length == 8) {
      const __m128i role = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(roles + k));
      partnerBits = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(role, _mm_set1_epi8(derivedColumn))) & 0xff);
    } else {
      for (int lane = 0; lane < length; ++lane) {
        partnerBits |= static_cast<unsigned>(roles[k + lane] == derivedColumn) << lane;
      }
    }
    const __mmask8 partner = static_cast<__mmask8>(partnerBits);
    const __m512d own = _mm512_maskz_loadu_pd(present, multipliers + k);
    // Each variable's predecessor: the last of the previous block, then this block's first seven.
    // (The masked form with every lane set: GCC 12 warns that the plain one's unused
    // pass-through register may be uninitialised.)
    const __m512i before = _mm512_mask_alignr_epi64(previous, static_cast<__mmask8>(0xff),
                                                    _mm512_castpd_si512(own), previous, 7);
    previous = _mm512_castpd_si512(own);
    if (partner == 0) {
      _mm512_mask_storeu_pd(rowMultipliers + k, present, own);
      continue;
    }
    const __m512d negatedStored = _mm512_castsi512_pd(_mm512_xor_si512(before, sign));
    // -stored * piv is +0.0 exactly when all its bits are 0.
    const __m512d product = _mm512_mul_pd(negatedStored, reciprocal);
    const __mmask8 underflow =
        _mm512_mask_cmpeq_epi64_mask(_mm512_mask_cmp_pd_mask(partner, negatedStored, zero, _CMP_NEQ_UQ),
                                     _mm512_castpd_si512(product), _mm512_setzero_si512());
    if (underflow != 0) [[unlikely]] {
      pairMultipliersInRange(multipliers, rowMultipliers, roles, piv, k, k + length, splits);
      continue;
    }
    // partnerEntry(stored) = -stored + 0.0: exactly -stored for every stored but a zero (a NaN's
    // sign bit included, since the sum is its first operand), and +0.0 for both zeros.
    _mm512_mask_storeu_pd(rowMultipliers + k, present,
                          _mm512_mask_add_pd(own, partner, negatedStored, zero));
    _mm512_mask_storeu_pd(multipliers + k, partner, zero);
  }
}

#endif

}  // namespace kernels

void pairMultipliers(std::span<double> multipliers, std::span<double> rowMultipliers,
                     std::span<const char> roles, double piv, std::vector<int>& splits) {
  assert(rowMultipliers.size() == multipliers.size() && roles.size() >= multipliers.size());
  activeKernels().pairMultipliers(multipliers.data(), rowMultipliers.data(), roles.data(), piv,
                                  static_cast<int>(multipliers.size()), splits);
}

}  // namespace kintrace
