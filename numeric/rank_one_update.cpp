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

KINTRACE_NO_VECTORIZE void stepsPortable(double* target, const RecordedSteps& steps, int begin,
                                         int end) {
  for (int s = 0; s < steps.count; ++s) {
    const double multiplier = steps.multiplier(s);
    if (multiplier == 0.0) continue;
    const int pivotRow = steps.pivotRows[s];
    if (pivotRow >= begin && pivotRow < end) target[pivotRow] = -0.0;
    const double* const source = steps.source(s);
    KINTRACE_SCALAR_LOOP
    for (int r = begin; r < end; ++r) target[r] = target[r] - multiplier * source[r];
  }
}

KINTRACE_NO_VECTORIZE void rowStepPortable(double* values, const double* multipliers, int count,
                                           double source, bool pivotRow) {
  KINTRACE_SCALAR_LOOP
  for (int k = 0; k < count; ++k) {
    const double base = pivotRow ? -0.0 : values[k];
    values[k] = multipliers[k] != 0.0 ? base - multipliers[k] * source : values[k];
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

// The step kernels keep a block of rows of the target in four registers while every step passes
// over it, so that the target is loaded and stored once however many steps there are. Where a
// step's pivot row falls inside the block, the registers go back to memory for the -0.0 to be
// written there and are loaded again: that happens for few steps of a block.

void stepsSse2(double* target, const RecordedSteps& steps, int begin, int end) {
  constexpr int block = 8;
  int r = begin;
  for (; r + block <= end; r += block) {
    double* const t = target + r;
    __m128d x0 = _mm_loadu_pd(t), x1 = _mm_loadu_pd(t + 2), x2 = _mm_loadu_pd(t + 4),
            x3 = _mm_loadu_pd(t + 6);
    for (int s = 0; s < steps.count; ++s) {
      const double multiplier = steps.multiplier(s);
      if (multiplier == 0.0) continue;
      if (static_cast<unsigned>(steps.pivotRows[s] - r) < static_cast<unsigned>(block)) {
        _mm_storeu_pd(t, x0), _mm_storeu_pd(t + 2, x1), _mm_storeu_pd(t + 4, x2),
            _mm_storeu_pd(t + 6, x3);
        target[steps.pivotRows[s]] = -0.0;
        x0 = _mm_loadu_pd(t), x1 = _mm_loadu_pd(t + 2), x2 = _mm_loadu_pd(t + 4),
        x3 = _mm_loadu_pd(t + 6);
      }
      const __m128d m = _mm_set1_pd(multiplier);
      const double* const u = steps.source(s) + r;
      x0 = _mm_sub_pd(x0, _mm_mul_pd(m, _mm_loadu_pd(u)));
      x1 = _mm_sub_pd(x1, _mm_mul_pd(m, _mm_loadu_pd(u + 2)));
      x2 = _mm_sub_pd(x2, _mm_mul_pd(m, _mm_loadu_pd(u + 4)));
      x3 = _mm_sub_pd(x3, _mm_mul_pd(m, _mm_loadu_pd(u + 6)));
    }
    _mm_storeu_pd(t, x0), _mm_storeu_pd(t + 2, x1), _mm_storeu_pd(t + 4, x2),
        _mm_storeu_pd(t + 6, x3);
  }
  if (r < end) stepsPortable(target, steps, r, end);
}

__attribute__((target("avx2"))) void stepsAvx2(double* target, const RecordedSteps& steps,
                                               int begin, int end) {
  constexpr int block = 16;
  int r = begin;
  for (; r + block <= end; r += block) {
    double* const t = target + r;
    __m256d x0 = _mm256_loadu_pd(t), x1 = _mm256_loadu_pd(t + 4), x2 = _mm256_loadu_pd(t + 8),
            x3 = _mm256_loadu_pd(t + 12);
    for (int s = 0; s < steps.count; ++s) {
      const double multiplier = steps.multiplier(s);
      if (multiplier == 0.0) continue;
      if (static_cast<unsigned>(steps.pivotRows[s] - r) < static_cast<unsigned>(block)) {
        _mm256_storeu_pd(t, x0), _mm256_storeu_pd(t + 4, x1), _mm256_storeu_pd(t + 8, x2),
            _mm256_storeu_pd(t + 12, x3);
        target[steps.pivotRows[s]] = -0.0;
        x0 = _mm256_loadu_pd(t), x1 = _mm256_loadu_pd(t + 4), x2 = _mm256_loadu_pd(t + 8),
        x3 = _mm256_loadu_pd(t + 12);
      }
      const __m256d m = _mm256_set1_pd(multiplier);
      const double* const u = steps.source(s) + r;
      x0 = _mm256_sub_pd(x0, _mm256_mul_pd(m, _mm256_loadu_pd(u)));
      x1 = _mm256_sub_pd(x1, _mm256_mul_pd(m, _mm256_loadu_pd(u + 4)));
      x2 = _mm256_sub_pd(x2, _mm256_mul_pd(m, _mm256_loadu_pd(u + 8)));
      x3 = _mm256_sub_pd(x3, _mm256_mul_pd(m, _mm256_loadu_pd(u + 12)));
    }
    _mm256_storeu_pd(t, x0), _mm256_storeu_pd(t + 4, x1), _mm256_storeu_pd(t + 8, x2),
        _mm256_storeu_pd(t + 12, x3);
  }
  if (r < end) stepsPortable(target, steps, r, end);
}

// R registers of eight rows each, from row r on, the last one masked to the rows before `end`
// unless the block is Full: loaded once, taken through every step, stored once.
template <int R, bool Full>
__attribute__((target("avx512f"))) inline void stepsBlockAvx512(double* target,
                                                                 const RecordedSteps& steps, int r,
                                                                 int end) {
  const __m512d negativeZero = _mm512_set1_pd(-0.0);
  const int lastLength = end - r - 8 * (R - 1);
  const __mmask8 last = Full || lastLength >= 8 ? static_cast<__mmask8>(0xff)
                                                : static_cast<__mmask8>((1u << lastLength) - 1u);
  __m512d x[R];
#pragma GCC unroll 8
  for (int j = 0; j < R; ++j) {
    x[j] = Full || j < R - 1 ? _mm512_loadu_pd(target + r + 8 * j)
                             : _mm512_maskz_loadu_pd(last, target + r + 8 * j);
  }
  for (int s = 0; s < steps.count; ++s) {
    const double multiplier = steps.multiplier(s);
    if (multiplier == 0.0) continue;
    const unsigned offset = static_cast<unsigned>(steps.pivotRows[s] - r);
    if (offset < static_cast<unsigned>(8 * R)) {
      const __mmask8 lane = static_cast<__mmask8>(1u << (offset % 8));
#pragma GCC unroll 8
      for (int j = 0; j < R; ++j) {
        if (static_cast<unsigned>(j) == offset / 8) x[j] = _mm512_mask_mov_pd(x[j], lane, negativeZero);
      }
    }
    const __m512d m = _mm512_set1_pd(multiplier);
    const double* const u = steps.source(s) + r;
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) {
      const __m512d source = Full || j < R - 1 ? _mm512_loadu_pd(u + 8 * j)
                                               : _mm512_maskz_loadu_pd(last, u + 8 * j);
      x[j] = _mm512_sub_pd(x[j], _mm512_mul_pd(m, source));
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < R; ++j) {
    if (Full || j < R - 1) {
      _mm512_storeu_pd(target + r + 8 * j, x[j]);
    } else {
      _mm512_mask_storeu_pd(target + r + 8 * j, last, x[j]);
    }
  }
}

__attribute__((target("avx512f"))) void stepsAvx512(double* target, const RecordedSteps& steps,
                                                    int begin, int end) {
  constexpr int block = 64;
  int r = begin;
  for (; r + block <= end; r += block) stepsBlockAvx512<8, true>(target, steps, r, end);
  switch ((end - r + 7) / 8) {
    case 1:
      stepsBlockAvx512<1, false>(target, steps, r, end);
      break;
    case 2:
      stepsBlockAvx512<2, false>(target, steps, r, end);
      break;
    case 3:
      stepsBlockAvx512<3, false>(target, steps, r, end);
      break;
    case 4:
      stepsBlockAvx512<4, false>(target, steps, r, end);
      break;
    case 5:
      stepsBlockAvx512<5, false>(target, steps, r, end);
      break;
    case 6:
      stepsBlockAvx512<6, false>(target, steps, r, end);
      break;
    case 7:
      stepsBlockAvx512<7, false>(target, steps, r, end);
      break;
    case 8:
      stepsBlockAvx512<8, false>(target, steps, r, end);
      break;
    default:
      break;
  }
}

// The row kernels pick with a mask: a lane whose multiplier is 0 keeps its value, the others get
// (value, or -0.0 in the pivot row) - multiplier * source. A NaN multiplier compares unequal to 0,
// as in the scalar test.

void rowStepSse2(double* values, const double* multipliers, int count, double source,
                 bool pivotRow) {
  const __m128d s = _mm_set1_pd(source);
  const __m128d zero = _mm_setzero_pd();
  const __m128d negativeZero = _mm_set1_pd(-0.0);
  const int vectorEnd = count - count % 2;
  for (int k = 0; k < vectorEnd; k += 2) {
    const __m128d x = _mm_loadu_pd(values + k);
    const __m128d m = _mm_loadu_pd(multipliers + k);
    const __m128d changed = _mm_cmpneq_pd(m, zero);
    const __m128d updated = _mm_sub_pd(pivotRow ? negativeZero : x, _mm_mul_pd(m, s));
    _mm_storeu_pd(values + k, _mm_or_pd(_mm_and_pd(changed, updated), _mm_andnot_pd(changed, x)));
  }
  if (vectorEnd < count) {
    rowStepPortable(values + vectorEnd, multipliers + vectorEnd, count - vectorEnd, source,
                    pivotRow);
  }
}

__attribute__((target("avx2"))) void rowStepAvx2(double* values, const double* multipliers,
                                                 int count, double source, bool pivotRow) {
  const __m256d s = _mm256_set1_pd(source);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d negativeZero = _mm256_set1_pd(-0.0);
  const int vectorEnd = count - count % 4;
  for (int k = 0; k < vectorEnd; k += 4) {
    const __m256d x = _mm256_loadu_pd(values + k);
    const __m256d m = _mm256_loadu_pd(multipliers + k);
    const __m256d changed = _mm256_cmp_pd(m, zero, _CMP_NEQ_UQ);
    const __m256d updated = _mm256_sub_pd(pivotRow ? negativeZero : x, _mm256_mul_pd(m, s));
    _mm256_storeu_pd(values + k, _mm256_blendv_pd(x, updated, changed));
  }
  if (vectorEnd < count) {
    rowStepPortable(values + vectorEnd, multipliers + vectorEnd, count - vectorEnd, source,
                    pivotRow);
  }
}

__attribute__((target("avx512f"))) void rowStepAvx512(double* values, const double* multipliers,
                                                      int count, double source, bool pivotRow) {
  const __m512d s = _mm512_set1_pd(source);
  const __m512d zero = _mm512_setzero_pd();
  const __m512d negativeZero = _mm512_set1_pd(-0.0);
  for (int k = 0; k < count; k += 8) {
    const int length = count - k < 8 ? count - k : 8;
    const __mmask8 lanes = static_cast<__mmask8>((1u << length) - 1u);
    const __m512d x = _mm512_maskz_loadu_pd(lanes, values + k);
    const __m512d m = _mm512_maskz_loadu_pd(lanes, multipliers + k);
    const __mmask8 changed = _mm512_mask_cmp_pd_mask(lanes, m, zero, _CMP_NEQ_UQ);
    const __m512d updated = _mm512_mask_sub_pd(x, changed, pivotRow ? negativeZero : x,
                                               _mm512_mul_pd(m, s));
    _mm512_mask_storeu_pd(values + k, lanes, updated);
  }
}

#endif

using RowStepKernel = void (*)(double*, const double*, int, double, bool);

RowStepKernel rowStepKernelFor(VectorKernel kernel) {
#if defined(__x86_64__)
  switch (kernel) {
    case VectorKernel::portable:
      return rowStepPortable;
    case VectorKernel::sse2:
      return rowStepSse2;
    case VectorKernel::avx2:
      return rowStepAvx2;
    case VectorKernel::avx512:
      return rowStepAvx512;
  }
#else
  (void)kernel;
#endif
  return rowStepPortable;
}

using StepsKernel = void (*)(double*, const RecordedSteps&, int, int);

StepsKernel stepsKernelFor(VectorKernel kernel) {
#if defined(__x86_64__)
  switch (kernel) {
    case VectorKernel::portable:
      return stepsPortable;
    case VectorKernel::sse2:
      return stepsSse2;
    case VectorKernel::avx2:
      return stepsAvx2;
    case VectorKernel::avx512:
      return stepsAvx512;
  }
#else
  (void)kernel;
#endif
  return stepsPortable;
}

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
  std::atomic<StepsKernel> steps;
  std::atomic<RowStepKernel> rowStep;
};

ActiveKernel& activeKernel() {
  static ActiveKernel active = [] {
    const VectorKernel kind = chooseVectorKernel(std::getenv("KINTRACE_PORTABLE_KERNEL"));
    return ActiveKernel{kind, kind, kernelFor(kind), stepsKernelFor(kind), rowStepKernelFor(kind)};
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
  active.steps.store(stepsKernelFor(kernel), std::memory_order_relaxed);
  active.rowStep.store(rowStepKernelFor(kernel), std::memory_order_relaxed);
  return true;
}

void rankOneUpdate(double* const* targets, const double* multipliers, int targetCount,
                   const double* source, int rowCount) {
  activeKernel().function.load(std::memory_order_relaxed)(targets, multipliers, targetCount,
                                                          source, rowCount);
}

void applyExchangeSteps(double* target, const RecordedSteps& steps, int begin, int end) {
  activeKernel().steps.load(std::memory_order_relaxed)(target, steps, begin, end);
}

void applyExchangeStepToRow(double* values, const double* multipliers, int count, double source,
                            bool pivotRow) {
  activeKernel().rowStep.load(std::memory_order_relaxed)(values, multipliers, count, source,
                                                         pivotRow);
}

}  // namespace kintrace
