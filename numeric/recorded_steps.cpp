// The exchange-step kernels of every instruction set: recorded steps brought into columns and
// rows. Each computes every element as one rounded multiply and one rounded subtract per step, in
// step order; the vector forms differ from the portable one only in how many elements they take
// at a time.
#include "numeric/recorded_steps.h"

#include <array>
#include <cstddef>

#include "numeric/kernel_variants.h"
#include "numeric/register_blocks.h"
#include "numeric/vector_kernel.h"
#include "numeric/vector_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kintrace {

namespace kernels {

// The portable kernels stay scalar so that they check the vector ones element by element.
#if defined(__clang__)
#define KINTRACE_SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#define KINTRACE_NO_VECTORIZE
#else
#define KINTRACE_SCALAR_LOOP
#define KINTRACE_NO_VECTORIZE __attribute__((optimize("no-tree-vectorize")))
#endif

KINTRACE_NO_VECTORIZE void exchangeStepsPortable(double* target, const RecordedSteps& steps,
                                                 int begin, int end) {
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

KINTRACE_NO_VECTORIZE void exchangeStepToRowPortable(double* values, const double* multipliers,
                                                     int count, double source, bool pivotRow) {
  KINTRACE_SCALAR_LOOP
  for (int k = 0; k < count; ++k) {
    const double base = pivotRow ? -0.0 : values[k];
    values[k] = multipliers[k] != 0.0 ? base - multipliers[k] * source : values[k];
  }
}

namespace {

// Several steps on a row, one single-step kernel call each.
template <void (*RowStep)(double*, const double*, int, double, bool)>
void rowStepsOneByOne(double* values, const RecordedRowSteps& steps, int count) {
  const double* multipliers = steps.multipliers;
  for (int s = 0; s < steps.count; ++s, multipliers += steps.multiplierStride) {
    RowStep(values, multipliers, count, steps.sources[s], steps.pivotRows[s] != 0);
  }
}

// The steps a target takes: those from its first unseen one on, with its own multipliers.
RecordedSteps stepsOf(const StepsTarget& target, const RecordedSteps& steps) {
  const std::size_t first = static_cast<std::size_t>(target.first);
  RecordedSteps own;
  own.sources = steps.sources + first * steps.sourceStride;
  own.sourceStride = steps.sourceStride;
  own.multipliers = steps.multipliers + target.multiplierOffset + first * steps.multiplierStride;
  own.multiplierStride = steps.multiplierStride;
  own.pivotRows = steps.pivotRows + first;
  own.count = steps.count - target.first;
  return own;
}

// The steps on every target with one single-column kernel, called directly.
template <void (*Steps)(double*, const RecordedSteps&, int, int)>
void stepsOnColumns(std::span<const StepsTarget> targets, const RecordedSteps& steps, int begin,
                    int end) {
  for (const StepsTarget& target : targets) {
    if (target.first >= steps.count) continue;
    const RecordedSteps own = stepsOf(target, steps);
    Steps(target.column, own, begin, end);
  }
}

}  // namespace

void exchangeStepsToColumnsPortable(std::span<const StepsTarget> targets,
                                    const RecordedSteps& steps, int begin, int end) {
  stepsOnColumns<exchangeStepsPortable>(targets, steps, begin, end);
}

void exchangeStepsToRowPortable(double* values, const RecordedRowSteps& steps, int count) {
  rowStepsOneByOne<exchangeStepToRowPortable>(values, steps, count);
}

#if defined(__x86_64__)

// The step kernels keep a block of rows of the target in registers while every step passes over
// it, so that the target is loaded and stored once however many steps there are; a step whose
// pivot row falls inside the block first puts -0.0 into that lane. Each element still gets its
// own multiply and subtract per step, so the order of blocks does not matter. The multiply and
// the subtract are separate instructions: none of the targets enables fused multiply-add.

namespace {

// R registers of two rows each, from row r on.
template <int R>
struct StepsBlockSse2 {
  static void run(double* target, const RecordedSteps& steps, int r) {
    const __m128d negativeZero = _mm_set1_pd(-0.0);
    const __m128d laneMasks[2] = {_mm_castsi128_pd(_mm_set_epi64x(0, -1)),
                                  _mm_castsi128_pd(_mm_set_epi64x(-1, 0))};
    __m128d x[R];
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) x[j] = _mm_loadu_pd(target + r + 2 * j);
    for (int s = 0; s < steps.count; ++s) {
      const double multiplier = steps.multiplier(s);
      if (multiplier == 0.0) continue;
      const unsigned offset = static_cast<unsigned>(steps.pivotRows[s] - r);
      if (offset < static_cast<unsigned>(2 * R)) {
        const __m128d lane = laneMasks[offset % 2];
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j) {
          if (static_cast<unsigned>(j) == offset / 2) {
            x[j] = _mm_or_pd(_mm_andnot_pd(lane, x[j]), _mm_and_pd(lane, negativeZero));
          }
        }
      }
      const __m128d m = _mm_set1_pd(multiplier);
      const double* const u = steps.source(s) + r;
#pragma GCC unroll 8
      for (int j = 0; j < R; ++j) x[j] = _mm_sub_pd(x[j], _mm_mul_pd(m, _mm_loadu_pd(u + 2 * j)));
    }
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) _mm_storeu_pd(target + r + 2 * j, x[j]);
  }
};

constexpr int fullSse2Registers = 8;
constexpr auto sse2StepsBlocks = registerBlockTable<StepsBlockSse2, fullSse2Registers - 1>();

}  // namespace

void exchangeStepsSse2(double* target, const RecordedSteps& steps, int begin, int end) {
  int r = begin;
  for (; r + 2 * fullSse2Registers <= end; r += 2 * fullSse2Registers) {
    StepsBlockSse2<fullSse2Registers>::run(target, steps, r);
  }
  const int registers = (end - r) / 2;
  if (registers > 0) sse2StepsBlocks[static_cast<std::size_t>(registers - 1)](target, steps, r);
  r += 2 * registers;
  if (r < end) exchangeStepsPortable(target, steps, r, end);
}

namespace {

// R registers of four rows each, from row r on. All R registers are loaded whole (the caller
// guarantees that the target and every source extend to the next multiple of four rows), and the
// last one is stored only for the rows before `end` unless the block is Full.
template <int R, bool Full>
struct StepsBlockAvx2 {
  __attribute__((target("avx2"))) static void run(double* target, const RecordedSteps& steps,
                                                  int r, int end) {
    const __m256d negativeZero = _mm256_set1_pd(-0.0);
    const __m256d laneMasks[4] = {_mm256_castsi256_pd(_mm256_set_epi64x(0, 0, 0, -1)),
                                  _mm256_castsi256_pd(_mm256_set_epi64x(0, 0, -1, 0)),
                                  _mm256_castsi256_pd(_mm256_set_epi64x(0, -1, 0, 0)),
                                  _mm256_castsi256_pd(_mm256_set_epi64x(-1, 0, 0, 0))};
    __m256d x[R];
#pragma GCC unroll 12
    for (int j = 0; j < R; ++j) x[j] = _mm256_loadu_pd(target + r + 4 * j);
    const double* multiplierAt = steps.multipliers;
    const double* source = steps.sources + r;
    for (int s = 0; s < steps.count;
         ++s, multiplierAt += steps.multiplierStride, source += steps.sourceStride) {
      const double multiplier = *multiplierAt;
      if (multiplier == 0.0) continue;
      const unsigned offset = static_cast<unsigned>(steps.pivotRows[s] - r);
      if (offset < static_cast<unsigned>(4 * R)) {
        const __m256d lane = laneMasks[offset % 4];
#pragma GCC unroll 12
        for (int j = 0; j < R; ++j) {
          if (static_cast<unsigned>(j) == offset / 4) x[j] = _mm256_blendv_pd(x[j], negativeZero, lane);
        }
      }
      const __m256d m = _mm256_set1_pd(multiplier);
#pragma GCC unroll 12
      for (int j = 0; j < R; ++j) {
        x[j] = _mm256_sub_pd(x[j], _mm256_mul_pd(m, _mm256_loadu_pd(source + 4 * j)));
      }
    }
#pragma GCC unroll 12
    for (int j = 0; j < R - 1; ++j) _mm256_storeu_pd(target + r + 4 * j, x[j]);
    if (Full) {
      _mm256_storeu_pd(target + r + 4 * (R - 1), x[R - 1]);
    } else {
      const int lastLength = end - r - 4 * (R - 1);
      const __m256i last = _mm256_set_epi64x(lastLength > 3 ? -1 : 0, lastLength > 2 ? -1 : 0,
                                             lastLength > 1 ? -1 : 0, lastLength > 0 ? -1 : 0);
      _mm256_maskstore_pd(target + r + 4 * (R - 1), last, x[R - 1]);
    }
  }
};

template <int R>
using LastStepsBlockAvx2 = StepsBlockAvx2<R, false>;

constexpr int fullAvx2Registers = 12;
constexpr auto avx2LastStepsBlocks = registerBlockTable<LastStepsBlockAvx2, fullAvx2Registers>();

}  // namespace

__attribute__((target("avx2"))) void exchangeStepsAvx2(double* target, const RecordedSteps& steps,
                                                       int begin, int end) {
  int r = begin;
  for (; r + 4 * fullAvx2Registers <= end; r += 4 * fullAvx2Registers) {
    StepsBlockAvx2<fullAvx2Registers, true>::run(target, steps, r, end);
  }
  const int registers = (end - r + 3) / 4;
  if (registers > 0) {
    avx2LastStepsBlocks[static_cast<std::size_t>(registers - 1)](target, steps, r, end);
  }
}

namespace {

// R registers of eight rows each, from row r on, the last one masked to the rows before `end`:
// loaded once, taken through every step, stored once.
template <int R>
struct StepsBlockAvx512 {
  __attribute__((target("avx512f"))) static void run(double* target, const RecordedSteps& steps,
                                                     int r, int end) {
    const __m512d negativeZero = _mm512_set1_pd(-0.0);
    const int lastLength = end - r - 8 * (R - 1);
    const __mmask8 last = firstLanes(lastLength);
    __m512d x[R];
#pragma GCC unroll 24
    for (int j = 0; j < R; ++j) {
      x[j] = j < R - 1 ? _mm512_loadu_pd(target + r + 8 * j)
                       : _mm512_maskz_loadu_pd(last, target + r + 8 * j);
    }
    for (int s = 0; s < steps.count; ++s) {
      const double multiplier = steps.multiplier(s);
      if (multiplier == 0.0) continue;
      const unsigned offset = static_cast<unsigned>(steps.pivotRows[s] - r);
      if (offset < static_cast<unsigned>(8 * R)) {
        const __mmask8 lane = static_cast<__mmask8>(1u << (offset % 8));
#pragma GCC unroll 24
        for (int j = 0; j < R; ++j) {
          if (static_cast<unsigned>(j) == offset / 8) x[j] = _mm512_mask_mov_pd(x[j], lane, negativeZero);
        }
      }
      const __m512d m = _mm512_set1_pd(multiplier);
      const double* const u = steps.source(s) + r;
#pragma GCC unroll 24
      for (int j = 0; j < R; ++j) {
        const __m512d source = j < R - 1 ? _mm512_loadu_pd(u + 8 * j)
                                         : _mm512_maskz_loadu_pd(last, u + 8 * j);
        x[j] = _mm512_sub_pd(x[j], _mm512_mul_pd(m, source));
      }
    }
#pragma GCC unroll 24
    for (int j = 0; j < R; ++j) {
      if (j < R - 1) {
        _mm512_storeu_pd(target + r + 8 * j, x[j]);
      } else {
        _mm512_mask_storeu_pd(target + r + 8 * j, last, x[j]);
      }
    }
  }
};

// Up to 24 of the 32 vector registers hold the column (192 rows), the rest the multiplier, the
// source and -0.0; a longer column is cut into blocks of as even a size as that allows. The fewer
// the blocks, the fewer times each step's multiplier is loaded and tested.
constexpr int maxAvx512Registers = 24;
constexpr auto avx512StepsBlocks = registerBlockTable<StepsBlockAvx512, maxAvx512Registers>();

using StepsBlock = void (*)(double*, const RecordedSteps&, int, int);

// One register block of the rows [begin, end): its kernel and first row.
struct Avx512Block {
  StepsBlock run;
  int r;
};

// Writes the blocks of the rows [begin, end) to `plan` (room for `capacity`) and returns their
// number, or 0 when they do not fit. The cut is exchangeStepsAvx512's, which keeps its own loop:
// calling through a shared visitor made that per-column kernel 2 % slower in a whole run.
int planAvx512Blocks(int begin, int end, Avx512Block* plan, int capacity) {
  int registers = (end - begin + 7) / 8;
  int blockCount = (registers + maxAvx512Registers - 1) / maxAvx512Registers;
  if (blockCount > capacity) return 0;
  int planned = 0;
  for (int r = begin; blockCount > 0; --blockCount) {
    const int blockRegisters = (registers + blockCount - 1) / blockCount;
    plan[planned++] = {avx512StepsBlocks[static_cast<std::size_t>(blockRegisters - 1)], r};
    r += 8 * blockRegisters;
    registers -= blockRegisters;
  }
  return planned;
}

}  // namespace

__attribute__((target("avx512f"))) void exchangeStepsAvx512(double* target,
                                                            const RecordedSteps& steps, int begin,
                                                            int end) {
  int registers = (end - begin + 7) / 8;
  int blockCount = (registers + maxAvx512Registers - 1) / maxAvx512Registers;
  for (int r = begin; blockCount > 0; --blockCount) {
    const int blockRegisters = (registers + blockCount - 1) / blockCount;
    avx512StepsBlocks[static_cast<std::size_t>(blockRegisters - 1)](target, steps, r, end);
    r += 8 * blockRegisters;
    registers -= blockRegisters;
  }
}

void exchangeStepsToColumnsSse2(std::span<const StepsTarget> targets, const RecordedSteps& steps,
                                int begin, int end) {
  stepsOnColumns<exchangeStepsSse2>(targets, steps, begin, end);
}

void exchangeStepsToColumnsAvx2(std::span<const StepsTarget> targets, const RecordedSteps& steps,
                                int begin, int end) {
  stepsOnColumns<exchangeStepsAvx2>(targets, steps, begin, end);
}

// stepsOnColumns<exchangeStepsAvx512> with the register blocks worked out once (every target
// spans the same rows), which spares each column two integer divisions.
void exchangeStepsToColumnsAvx512(std::span<const StepsTarget> targets,
                                  const RecordedSteps& steps, int begin, int end) {
  constexpr int capacity = 8;
  std::array<Avx512Block, capacity> plan;
  const int planned = planAvx512Blocks(begin, end, plan.data(), capacity);
  if (planned == 0) {
    stepsOnColumns<exchangeStepsAvx512>(targets, steps, begin, end);
    return;
  }
  for (const StepsTarget& target : targets) {
    if (target.first >= steps.count) continue;
    const RecordedSteps own = stepsOf(target, steps);
    for (int block = 0; block < planned; ++block) {
      const Avx512Block& run = plan[static_cast<std::size_t>(block)];
      run.run(target.column, own, run.r, end);
    }
  }
}

// The row kernels pick with a mask: a lane whose multiplier is 0 keeps its value, the others get
// (value, or -0.0 in the pivot row) - multiplier * source. A NaN multiplier compares unequal to 0,
// as in the scalar test.

void exchangeStepToRowSse2(double* values, const double* multipliers, int count, double source,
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
    exchangeStepToRowPortable(values + vectorEnd, multipliers + vectorEnd, count - vectorEnd, source,
                    pivotRow);
  }
}

__attribute__((target("avx2"))) void exchangeStepToRowAvx2(double* values, const double* multipliers,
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
    exchangeStepToRowPortable(values + vectorEnd, multipliers + vectorEnd, count - vectorEnd, source,
                    pivotRow);
  }
}

__attribute__((target("avx512f"))) void exchangeStepToRowAvx512(double* values, const double* multipliers,
                                                      int count, double source, bool pivotRow) {
  const __m512d s = _mm512_set1_pd(source);
  const __m512d zero = _mm512_setzero_pd();
  const __m512d negativeZero = _mm512_set1_pd(-0.0);
  for (int k = 0; k < count; k += 8) {
    const __mmask8 lanes = firstLanes(count - k);
    const __m512d x = _mm512_maskz_loadu_pd(lanes, values + k);
    const __m512d m = _mm512_maskz_loadu_pd(lanes, multipliers + k);
    const __mmask8 changed = _mm512_mask_cmp_pd_mask(lanes, m, zero, _CMP_NEQ_UQ);
    const __m512d updated = _mm512_mask_sub_pd(x, changed, pivotRow ? negativeZero : x,
                                               _mm512_mul_pd(m, s));
    _mm512_mask_storeu_pd(values + k, lanes, updated);
  }
}

namespace {

// Several steps on a row of entries, R registers of four entries at a time from entry k: the
// registers are loaded once, taken through every step, and stored once. Every register is whole.
template <int R>
struct RowStepsBlockAvx2 {
  __attribute__((target("avx2"))) static void run(double* values, const RecordedRowSteps& steps,
                                                  int k) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d negativeZero = _mm256_set1_pd(-0.0);
    __m256d x[R];
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) x[j] = _mm256_loadu_pd(values + k + 4 * j);
    const double* multipliers = steps.multipliers + k;
    for (int s = 0; s < steps.count; ++s, multipliers += steps.multiplierStride) {
      const __m256d source = _mm256_set1_pd(steps.sources[s]);
      const bool pivotRow = steps.pivotRows[s] != 0;
#pragma GCC unroll 8
      for (int j = 0; j < R; ++j) {
        const __m256d m = _mm256_loadu_pd(multipliers + 4 * j);
        const __m256d changed = _mm256_cmp_pd(m, zero, _CMP_NEQ_UQ);
        const __m256d updated =
            _mm256_sub_pd(pivotRow ? negativeZero : x[j], _mm256_mul_pd(m, source));
        x[j] = _mm256_blendv_pd(x[j], updated, changed);
      }
    }
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) _mm256_storeu_pd(values + k + 4 * j, x[j]);
  }
};

}  // namespace

__attribute__((target("avx2"))) void exchangeStepsToRowAvx2(double* values,
                                                            const RecordedRowSteps& steps,
                                                            int count) {
  int k = 0;
  for (; k + 16 <= count; k += 16) RowStepsBlockAvx2<4>::run(values, steps, k);
  for (; k + 4 <= count; k += 4) RowStepsBlockAvx2<1>::run(values, steps, k);
  if (k == count) return;
  RecordedRowSteps rest = steps;
  rest.multipliers += k;
  exchangeStepsToRowPortable(values + k, rest, count - k);
}

namespace {

// The same with R registers of eight entries, the last one masked to the entries before `count`
// unless the block is Full.
template <int R, bool Full>
struct RowStepsBlockAvx512 {
  __attribute__((target("avx512f"))) static void run(double* values,
                                                     const RecordedRowSteps& steps, int k,
                                                     int count) {
    const __m512d zero = _mm512_setzero_pd();
    const __m512d negativeZero = _mm512_set1_pd(-0.0);
    const int lastLength = count - k - 8 * (R - 1);
    const __mmask8 last = Full ? static_cast<__mmask8>(0xff) : firstLanes(lastLength);
    __m512d x[R];
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) {
      x[j] = Full || j < R - 1 ? _mm512_loadu_pd(values + k + 8 * j)
                               : _mm512_maskz_loadu_pd(last, values + k + 8 * j);
    }
    const double* multipliers = steps.multipliers + k;
    for (int s = 0; s < steps.count; ++s, multipliers += steps.multiplierStride) {
      const __m512d source = _mm512_set1_pd(steps.sources[s]);
      const bool pivotRow = steps.pivotRows[s] != 0;
#pragma GCC unroll 8
      for (int j = 0; j < R; ++j) {
        const __m512d m = Full || j < R - 1 ? _mm512_loadu_pd(multipliers + 8 * j)
                                            : _mm512_maskz_loadu_pd(last, multipliers + 8 * j);
        const __mmask8 changed = _mm512_cmp_pd_mask(m, zero, _CMP_NEQ_UQ);
        x[j] = _mm512_mask_sub_pd(x[j], changed, pivotRow ? negativeZero : x[j],
                                  _mm512_mul_pd(m, source));
      }
    }
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) {
      if (Full || j < R - 1) {
        _mm512_storeu_pd(values + k + 8 * j, x[j]);
      } else {
        _mm512_mask_storeu_pd(values + k + 8 * j, last, x[j]);
      }
    }
  }
};

template <int R>
using LastRowStepsBlockAvx512 = RowStepsBlockAvx512<R, false>;

constexpr int fullAvx512RowRegisters = 4;
constexpr auto avx512LastRowStepsBlocks =
    registerBlockTable<LastRowStepsBlockAvx512, fullAvx512RowRegisters>();

}  // namespace

__attribute__((target("avx512f"))) void exchangeStepsToRowAvx512(double* values,
                                                                 const RecordedRowSteps& steps,
                                                                 int count) {
  int k = 0;
  for (; k + 8 * fullAvx512RowRegisters <= count; k += 8 * fullAvx512RowRegisters) {
    RowStepsBlockAvx512<fullAvx512RowRegisters, true>::run(values, steps, k, count);
  }
  const int registers = (count - k + 7) / 8;
  if (registers > 0) {
    avx512LastRowStepsBlocks[static_cast<std::size_t>(registers - 1)](values, steps, k, count);
  }
}

void exchangeStepsToRowSse2(double* values, const RecordedRowSteps& steps, int count) {
  rowStepsOneByOne<exchangeStepToRowSse2>(values, steps, count);
}

#endif

}  // namespace kernels

void applyExchangeSteps(double* target, const RecordedSteps& steps, int begin, int end) {
  activeKernels().exchangeSteps(target, steps, begin, end);
}

void applyExchangeStepsToColumns(std::span<const StepsTarget> targets, const RecordedSteps& steps,
                                 int begin, int end) {
  activeKernels().exchangeStepsToColumns(targets, steps, begin, end);
}

void applyExchangeStepToRow(double* values, const double* multipliers, int count, double source,
                            bool pivotRow) {
  activeKernels().exchangeStepToRow(values, multipliers, count, source, pivotRow);
}

void applyExchangeStepsToRow(double* values, const RecordedRowSteps& steps, int count) {
  activeKernels().exchangeStepsToRow(values, steps, count);
}

}  // namespace kintrace
