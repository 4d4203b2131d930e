/*
 * Copies the entries of a strided row into consecutive slots of values, leaving a slot as it was
 * where its skip byte is not 0; gatherRow forwards to whichever kernel activeKernels() supplies.
 */
#include "numeric/row_gather.h"

#include "numeric/kernel_variants.h"
#include "numeric/vector_kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kintrace {

namespace kernels {

void gatherRowPortable(double* values, const double* first, std::size_t stride,
                       const unsigned char* skip, int count) {
  const double* entry = first;
  for (int k = 0; k < count; ++k, entry += stride) {
    if (skip[k] == 0) values[k] = *entry;
  }
}

#if defined(__x86_64__)

// Eight entries a gather: the lanes to read are those whose skip byte is 0, and only they are
// loaded and stored.
__attribute__((target("avx512f"))) void gatherRowAvx512(double* values, const double* first,
                                                       std::size_t stride,
                                                       const unsigned char* skip, int count) {
  const long long step = static_cast<long long>(stride);
  const __m512i blockOffset = _mm512_set1_epi64(8 * step);
  // The arguments run from the highest lane down, so lane j holds j * step: with stride 10 the
  // lanes hold 0, 10, ... 70, and adding blockOffset (80) moves them to the next eight entries.
  __m512i offsets = _mm512_set_epi64(7 * step, 6 * step, 5 * step, 4 * step, 3 * step, 2 * step,
                                     step, 0);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m512i flags = _mm512_maskz_cvtepu8_epi64(
        static_cast<__mmask8>(0xff), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(skip + k)));
    // testn sets a lane's bit where flag & flag is 0, so any nonzero skip byte, not just 1, clears
    // it.
    const __mmask8 read = _mm512_testn_epi64_mask(flags, flags);
    const __m512d entries =
        _mm512_mask_i64gather_pd(_mm512_setzero_pd(), read, offsets, first, 8);
    _mm512_mask_storeu_pd(values + k, read, entries);
    offsets = _mm512_add_epi64(offsets, blockOffset);
  }
  // With count 19, k is 16 here and the portable loop takes the last three; a count below 8 is
  // handled wholly here.
  gatherRowPortable(values + k, first + static_cast<std::size_t>(k) * stride, stride, skip + k,
                    count - k);
}

#endif

}  // namespace kernels

void gatherRow(double* values, const double* first, std::size_t stride,
               const unsigned char* skip, int count) {
  activeKernels().gatherRow(values, first, stride, skip, count);
}

}  // namespace kintrace
