#include "numeric/rank_one_update.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kintrace {

namespace {

using Kernel = void (*)(double* const*, const double*, int, const double*, int);

// The portable kernel stays scalar so that it checks the vector ones element by element.
#if defined(__clang__)
#define KINTRACE_SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#define KINTRACE_NO_VECTORIZE
#else
#define KINTRACE_SCALAR_LOOP
#define KINTRACE_NO_VECTORIZE __attribute__((optimize("no-tree-vectorize")))
#endif

KINTRACE_NO_VECTORIZE void updatePortable(double* const* targets, const double* multipliers,
                                          int targetCount, const double* source, int rowCount) {
  for (int t = 0; t < targetCount; ++t) {
    double* const target = targets[t];
    const double multiplier = multipliers[t];
    KINTRACE_SCALAR_LOOP
    for (int r = 0; r < rowCount; ++r) target[r] = target[r] - multiplier * source[r];
  }
}

#if defined(__x86_64__)

// Each vector kernel takes the target columns two at a time, so that one load of the source
// serves both, then a last odd column on its own, and finishes the rows that do not fill a vector
// one at a time (AVX-512: with a masked vector). The multiply and the
// subtract are separate instructions: none of the targets enables fused multiply-add.

void updateSse2(double* const* targets, const double* multipliers, int targetCount,
                const double* source, int rowCount) {
  const int vectorEnd = rowCount - rowCount % 2;
  int t = 0;
  for (; t + 1 < targetCount; t += 2) {
    double* const first = targets[t];
    double* const second = targets[t + 1];
    const __m128d m1 = _mm_set1_pd(multipliers[t]);
    const __m128d m2 = _mm_set1_pd(multipliers[t + 1]);
    for (int r = 0; r < vectorEnd; r += 2) {
      const __m128d s = _mm_loadu_pd(source + r);
      _mm_storeu_pd(first + r, _mm_sub_pd(_mm_loadu_pd(first + r), _mm_mul_pd(m1, s)));
      _mm_storeu_pd(second + r, _mm_sub_pd(_mm_loadu_pd(second + r), _mm_mul_pd(m2, s)));
    }
    for (int r = vectorEnd; r < rowCount; ++r) {
      first[r] = first[r] - multipliers[t] * source[r];
      second[r] = second[r] - multipliers[t + 1] * source[r];
    }
  }
  if (t < targetCount) {
    double* const target = targets[t];
    const __m128d m1 = _mm_set1_pd(multipliers[t]);
    for (int r = 0; r < vectorEnd; r += 2) {
      _mm_storeu_pd(target + r,
                    _mm_sub_pd(_mm_loadu_pd(target + r), _mm_mul_pd(m1, _mm_loadu_pd(source + r))));
    }
    for (int r = vectorEnd; r < rowCount; ++r) target[r] = target[r] - multipliers[t] * source[r];
  }
}

__attribute__((target("avx2"))) void updateAvx2(double* const* targets, const double* multipliers,
                                                int targetCount, const double* source,
                                                int rowCount) {
  const int vectorEnd = rowCount - rowCount % 4;
  int t = 0;
  for (; t + 1 < targetCount; t += 2) {
    double* const first = targets[t];
    double* const second = targets[t + 1];
    const __m256d m1 = _mm256_set1_pd(multipliers[t]);
    const __m256d m2 = _mm256_set1_pd(multipliers[t + 1]);
    for (int r = 0; r < vectorEnd; r += 4) {
      const __m256d s = _mm256_loadu_pd(source + r);
      _mm256_storeu_pd(first + r,
                       _mm256_sub_pd(_mm256_loadu_pd(first + r), _mm256_mul_pd(m1, s)));
      _mm256_storeu_pd(second + r,
                       _mm256_sub_pd(_mm256_loadu_pd(second + r), _mm256_mul_pd(m2, s)));
    }
    for (int r = vectorEnd; r < rowCount; ++r) {
      first[r] = first[r] - multipliers[t] * source[r];
      second[r] = second[r] - multipliers[t + 1] * source[r];
    }
  }
  if (t < targetCount) {
    double* const target = targets[t];
    const __m256d m1 = _mm256_set1_pd(multipliers[t]);
    for (int r = 0; r < vectorEnd; r += 4) {
      _mm256_storeu_pd(target + r, _mm256_sub_pd(_mm256_loadu_pd(target + r),
                                                 _mm256_mul_pd(m1, _mm256_loadu_pd(source + r))));
    }
    for (int r = vectorEnd; r < rowCount; ++r) target[r] = target[r] - multipliers[t] * source[r];
  }
}

__attribute__((target("avx512f"))) void updateAvx512(double* const* targets,
                                                     const double* multipliers, int targetCount,
                                                     const double* source, int rowCount) {
  const int vectorEnd = rowCount - rowCount % 8;
  const __mmask8 tailMask = static_cast<__mmask8>((1u << (rowCount % 8)) - 1u);
  int t = 0;
  for (; t + 1 < targetCount; t += 2) {
    double* const first = targets[t];
    double* const second = targets[t + 1];
    const __m512d m1 = _mm512_set1_pd(multipliers[t]);
    const __m512d m2 = _mm512_set1_pd(multipliers[t + 1]);
    for (int r = 0; r < vectorEnd; r += 8) {
      const __m512d s = _mm512_loadu_pd(source + r);
      _mm512_storeu_pd(first + r,
                       _mm512_sub_pd(_mm512_loadu_pd(first + r), _mm512_mul_pd(m1, s)));
      _mm512_storeu_pd(second + r,
                       _mm512_sub_pd(_mm512_loadu_pd(second + r), _mm512_mul_pd(m2, s)));
    }
    if (tailMask != 0) {
      const __m512d s = _mm512_maskz_loadu_pd(tailMask, source + vectorEnd);
      const __m512d f = _mm512_maskz_loadu_pd(tailMask, first + vectorEnd);
      const __m512d g = _mm512_maskz_loadu_pd(tailMask, second + vectorEnd);
      _mm512_mask_storeu_pd(first + vectorEnd, tailMask, _mm512_sub_pd(f, _mm512_mul_pd(m1, s)));
      _mm512_mask_storeu_pd(second + vectorEnd, tailMask, _mm512_sub_pd(g, _mm512_mul_pd(m2, s)));
    }
  }
  if (t < targetCount) {
    double* const target = targets[t];
    const __m512d m1 = _mm512_set1_pd(multipliers[t]);
    for (int r = 0; r < vectorEnd; r += 8) {
      _mm512_storeu_pd(target + r, _mm512_sub_pd(_mm512_loadu_pd(target + r),
                                                 _mm512_mul_pd(m1, _mm512_loadu_pd(source + r))));
    }
    if (tailMask != 0) {
      const __m512d s = _mm512_maskz_loadu_pd(tailMask, source + vectorEnd);
      const __m512d f = _mm512_maskz_loadu_pd(tailMask, target + vectorEnd);
      _mm512_mask_storeu_pd(target + vectorEnd, tailMask, _mm512_sub_pd(f, _mm512_mul_pd(m1, s)));
    }
  }
}

#endif

Kernel kernelFor(VectorKernel kernel) {
#if defined(__x86_64__)
  switch (kernel) {
    case VectorKernel::portable:
      return updatePortable;
    case VectorKernel::sse2:
      return updateSse2;
    case VectorKernel::avx2:
      return updateAvx2;
    case VectorKernel::avx512:
      return updateAvx512;
  }
#else
  (void)kernel;
#endif
  return updatePortable;
}

struct ActiveKernel {
  VectorKernel startup;
  std::atomic<VectorKernel> kind;
  std::atomic<Kernel> function;
};

ActiveKernel& activeKernel() {
  static ActiveKernel active = [] {
    const VectorKernel kind = chooseVectorKernel(std::getenv("KINTRACE_PORTABLE_KERNEL"));
    return ActiveKernel{kind, kind, kernelFor(kind)};
  }();
  return active;
}

}  // namespace

std::string_view vectorKernelName(VectorKernel kernel) {
  switch (kernel) {
    case VectorKernel::portable:
      return "portable";
    case VectorKernel::sse2:
      return "sse2";
    case VectorKernel::avx2:
      return "avx2";
    case VectorKernel::avx512:
      return "avx512";
  }
  return "portable";
}

bool vectorKernelSupported(VectorKernel kernel) {
#if defined(__x86_64__)
  switch (kernel) {
    case VectorKernel::portable:
    case VectorKernel::sse2:
      return true;
    case VectorKernel::avx2:
      return __builtin_cpu_supports("avx2");
    case VectorKernel::avx512:
      return __builtin_cpu_supports("avx512f");
  }
  return false;
#else
  return kernel == VectorKernel::portable;
#endif
}

VectorKernel chooseVectorKernel(const char* portableSetting) {
  if (portableSetting != nullptr && std::strcmp(portableSetting, "") != 0 &&
      std::strcmp(portableSetting, "0") != 0) {
    return VectorKernel::portable;
  }
  for (VectorKernel kernel : {VectorKernel::avx512, VectorKernel::avx2, VectorKernel::sse2}) {
    if (vectorKernelSupported(kernel)) return kernel;
  }
  return VectorKernel::portable;
}

VectorKernel activeVectorKernel() {
  return activeKernel().kind.load(std::memory_order_relaxed);
}

VectorKernel startupVectorKernel() { return activeKernel().startup; }

bool setVectorKernel(VectorKernel kernel) {
  if (!vectorKernelSupported(kernel)) return false;
  ActiveKernel& active = activeKernel();
  active.kind.store(kernel, std::memory_order_relaxed);
  active.function.store(kernelFor(kernel), std::memory_order_relaxed);
  return true;
}

void rankOneUpdate(double* const* targets, const double* multipliers, int targetCount,
                   const double* source, int rowCount) {
  activeKernel().function.load(std::memory_order_relaxed)(targets, multipliers, targetCount,
                                                          source, rowCount);
}

}  // namespace kintrace
