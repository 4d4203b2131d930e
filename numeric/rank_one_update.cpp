/*
 * Subtracts multiples of a source column from tableau columns or rows, for one pivot step or for a
 * whole run of recorded steps, with kernels for scalar, SSE2, AVX2 and AVX-512 code. The public
 * functions at the end jump through function pointers held in one ActiveKernel, which is filled on
 * first use from the processor's abilities and an environment variable, and which setVectorKernel
 * can refill. The kernels for recorded steps skip a step whose multiplier is 0 and restart the
 * pivot row from -0.0, whereas rankOneUpdate leaves both to its caller.
 */
#include "numeric/rank_one_update.h"
#include "numeric/vector_lanes.h"

#include <array>
#include <atomic>
#include <utility>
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

// Knows neither pivot rows nor zero multipliers: ParkedColumns::applySteps drops the columns with
// multiplier 0 and stores -0.0 in the pivot row before it calls. A multiplier of 0 that got here
// would still be multiplied and subtracted.
KINTRACE_NO_VECTORIZE void updatePortable(double* const* targets, const double* multipliers,
                                          int targetCount, const double* source, int rowCount) {
  for (int t = 0; t < targetCount; ++t) {
    double* const target = targets[t];
    const double multiplier = multipliers[t];
    KINTRACE_SCALAR_LOOP
    for (int r = 0; r < rowCount; ++r) target[r] = target[r] - multiplier * source[r];
  }
}

// Takes the steps in order, each one over the rows [begin, end). As a row depends only on its own
// value, the multipliers and the sources, a column can be cut into row ranges that are run
// separately, which is how stepsSse2 uses this for its last row.
KINTRACE_NO_VECTORIZE void stepsPortable(double* target, const RecordedSteps& steps, int begin,
                                         int end) {
  for (int s = 0; s < steps.count; ++s) {
    const double multiplier = steps.multiplier(s);
    if (multiplier == 0.0) continue;
    const int pivotRow = steps.pivotRows[s];
    // The row is reset only by the range that holds it: with pivot row 5, a call for rows 0 to 3
    // leaves it alone and a call for rows 4 to 7 resets it. The loop below then gives it
    // -multiplier * source like any other row.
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

// Several steps on a row, one single-step kernel call each.
template <void (*RowStep)(double*, const double*, int, double, bool)>
void rowStepsOneByOne(double* values, const RecordedRowSteps& steps, int count) {
  const double* multipliers = steps.multipliers;
  // The multipliers of successive steps lie multiplierStride apart: with a stride of 10, step 2
  // reads its multipliers from index 20 on. Sources and pivot flags have one entry per step.
  for (int s = 0; s < steps.count; ++s, multipliers += steps.multiplierStride) {
    RowStep(values, multipliers, count, steps.sources[s], steps.pivotRows[s] != 0);
  }
}

#if defined(__x86_64__)

// Each vector kernel takes the target columns two at a time, so that one load of the source
// serves both, then a last odd column on its own, and finishes the rows that do not fill a vector
// one at a time (AVX-512: with a masked vector). The multiply and the
// subtract are separate instructions: none of the targets enables fused multiply-add.

void updateSse2(double* const* targets, const double* multipliers, int targetCount,
                const double* source, int rowCount) {
  // With 7 rows vectorEnd is 6, and the scalar loop does row 6.
  const int vectorEnd = rowCount - rowCount % 2;
  int t = 0;
  // With 5 targets the pairs are 0 and 1, then 2 and 3; t is then 4 and the branch after the loop
  // takes that last column. Having no targets at all runs neither part.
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
  // With 11 rows the vectors cover rows 0 to 7 and the scalar loops rows 8 to 10. Loads and stores
  // are the unaligned kind, so a column may start at any double.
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
  // For 13 rows vectorEnd is 8 and the mask selects 5 lanes. The masked loads do not touch the
  // lanes left out, so nothing is read or written past rowCount.
  const __mmask8 tailMask = firstLanes(rowCount % 8);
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
      // Both tails are loaded before either is stored, so the two targets of a pair must be
      // different columns; otherwise the second store would undo the first update.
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

// The step kernels keep a block of rows of the target in registers while every step passes over
// it, so that the target is loaded and stored once however many steps there are; a step whose
// pivot row falls inside the block first puts -0.0 into that lane. Each element still gets its
// own multiply and subtract per step, so the order of blocks does not matter.

// R registers of two rows each, from row r on.
template <int R>
inline void stepsBlockSse2(double* target, const RecordedSteps& steps, int r) {
  const __m128d negativeZero = _mm_set1_pd(-0.0);
  // _mm_set_epi64x names the high lane first, so laneMasks[0] selects the low lane, which holds
  // the lower row of a register.
  const __m128d laneMasks[2] = {_mm_castsi128_pd(_mm_set_epi64x(0, -1)),
                                _mm_castsi128_pd(_mm_set_epi64x(-1, 0))};
  __m128d x[R];
#pragma GCC unroll 8
  for (int j = 0; j < R; ++j) x[j] = _mm_loadu_pd(target + r + 2 * j);
  for (int s = 0; s < steps.count; ++s) {
    const double multiplier = steps.multiplier(s);
    if (multiplier == 0.0) continue;
    // The unsigned difference tests both ends of the block at once. With r = 16, pivot row 14
    // wraps to a huge number and fails, while pivot row 21 gives 5, which is register 2, lane 1.
    const unsigned offset = static_cast<unsigned>(steps.pivotRows[s] - r);
    if (offset < static_cast<unsigned>(2 * R)) {
      const __m128d lane = laneMasks[offset % 2];
#pragma GCC unroll 8
      // Looping over j and comparing, instead of indexing x with a value known only at run time,
      // leaves constant indices once the loop is unrolled, so the values need not go through
      // memory.
      for (int j = 0; j < R; ++j) {
        if (static_cast<unsigned>(j) == offset / 2) {
          // SSE2 has no blend instruction, so the lane is cleared and then filled with -0.0 by bit
          // operations. This has to come before the subtraction of the same step, as the old
          // pivot-row value must not enter the result.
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

void stepsSse2(double* target, const RecordedSteps& steps, int begin, int end) {
  int r = begin;
  // Eight registers hold 16 rows of the target, half of the 16 registers SSE2 has on x86-64; the
  // others are left for the multiplier, the products and the constants.
  for (; r + 16 <= end; r += 16) stepsBlockSse2<8>(target, steps, r);
  // Fewer than 16 rows are left here, so the quotient is 0 to 7. The register count is a template
  // argument and must be a constant, hence one case for each. With 27 rows, 11 remain after the
  // first block: case 5 takes 10 of them.
  switch ((end - r) / 2) {
    case 1:
      stepsBlockSse2<1>(target, steps, r);
      break;
    case 2:
      stepsBlockSse2<2>(target, steps, r);
      break;
    case 3:
      stepsBlockSse2<3>(target, steps, r);
      break;
    case 4:
      stepsBlockSse2<4>(target, steps, r);
      break;
    case 5:
      stepsBlockSse2<5>(target, steps, r);
      break;
    case 6:
      stepsBlockSse2<6>(target, steps, r);
      break;
    case 7:
      stepsBlockSse2<7>(target, steps, r);
      break;
    default:
      break;
  }
  // Moves past the rows the switch has done; at most one row remains, and the scalar kernel runs
  // all steps on it.
  r += (end - r) / 2 * 2;
  if (r < end) stepsPortable(target, steps, r, end);
}

// R registers of four rows each, from row r on. All R registers are loaded whole (the caller
// guarantees that the target and every source extend to the next multiple of four rows), and the
// last one is stored only for the rows before `end` unless the block is Full.
template <int R, bool Full>
__attribute__((target("avx2"))) inline void stepsBlockAvx2(double* target,
                                                           const RecordedSteps& steps, int r,
                                                           int end) {
  const __m256d negativeZero = _mm256_set1_pd(-0.0);
  // The arguments run from the highest lane to the lowest, so entry i selects lane i, that is row
  // r + i within the first register.
  const __m256d laneMasks[4] = {_mm256_castsi256_pd(_mm256_set_epi64x(0, 0, 0, -1)),
                                _mm256_castsi256_pd(_mm256_set_epi64x(0, 0, -1, 0)),
                                _mm256_castsi256_pd(_mm256_set_epi64x(0, -1, 0, 0)),
                                _mm256_castsi256_pd(_mm256_set_epi64x(-1, 0, 0, 0))};
  __m256d x[R];
#pragma GCC unroll 12
  for (int j = 0; j < R; ++j) x[j] = _mm256_loadu_pd(target + r + 4 * j);
  // Both pointers walk from step to step by their strides, with the source already shifted to row
  // r. They advance in the loop header so that the `continue` for a zero multiplier cannot leave
  // them behind.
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
        // The blend looks at the top bit of each mask lane: the all-ones lane takes -0.0 and the
        // other three keep the running value.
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
    // Between 1 and 4 rows fall into the last register. With r = 0, end = 10 and R = 3 it is 2, so
    // rows 8 and 9 are stored, while rows 10 and 11 are loaded and computed but keep their old
    // contents in memory.
    const int lastLength = end - r - 4 * (R - 1);
    // Again the highest lane comes first, so the lanes from the lowest up are switched on as
    // lastLength grows.
    const __m256i last = _mm256_set_epi64x(lastLength > 3 ? -1 : 0, lastLength > 2 ? -1 : 0,
                                           lastLength > 1 ? -1 : 0, lastLength > 0 ? -1 : 0);
    _mm256_maskstore_pd(target + r + 4 * (R - 1), last, x[R - 1]);
  }
}

__attribute__((target("avx2"))) void stepsAvx2(double* target, const RecordedSteps& steps,
                                               int begin, int end) {
  int r = begin;
  // Twelve registers hold 48 rows and leave 4 of the 16 for the multiplier, the products and the
  // constants. These blocks are Full, as all their rows lie before `end`, and so need no store
  // mask.
  for (; r + 48 <= end; r += 48) stepsBlockAvx2<12, true>(target, steps, r, end);
  // Rounds up, so that a partly filled register counts. With 61 rows, 13 remain after one full
  // block: case 4, whose last register stores one row. With 45 to 47 rows left case 12 is reached,
  // and with none left nothing runs.
  switch ((end - r + 3) / 4) {
    case 1:
      stepsBlockAvx2<1, false>(target, steps, r, end);
      break;
    case 2:
      stepsBlockAvx2<2, false>(target, steps, r, end);
      break;
    case 3:
      stepsBlockAvx2<3, false>(target, steps, r, end);
      break;
    case 4:
      stepsBlockAvx2<4, false>(target, steps, r, end);
      break;
    case 5:
      stepsBlockAvx2<5, false>(target, steps, r, end);
      break;
    case 6:
      stepsBlockAvx2<6, false>(target, steps, r, end);
      break;
    case 7:
      stepsBlockAvx2<7, false>(target, steps, r, end);
      break;
    case 8:
      stepsBlockAvx2<8, false>(target, steps, r, end);
      break;
    case 9:
      stepsBlockAvx2<9, false>(target, steps, r, end);
      break;
    case 10:
      stepsBlockAvx2<10, false>(target, steps, r, end);
      break;
    case 11:
      stepsBlockAvx2<11, false>(target, steps, r, end);
      break;
    case 12:
      stepsBlockAvx2<12, false>(target, steps, r, end);
      break;
    default:
      break;
  }
}

// R registers of eight rows each, from row r on, the last one masked to the rows before `end`
// unless the block is Full: loaded once, taken through every step, stored once.
template <int R, bool Full>
__attribute__((target("avx512f"))) inline void stepsBlockAvx512(double* target,
                                                                 const RecordedSteps& steps, int r,
                                                                 int end) {
  const __m512d negativeZero = _mm512_set1_pd(-0.0);
  // Rows that fall to the last register: with r = 0, end = 20 and R = 3 it is 4. Unlike the AVX2
  // block, this one also masks its loads, so neither the target nor a source has to extend past
  // `end`.
  const int lastLength = end - r - 8 * (R - 1);
  const __mmask8 last = Full ? static_cast<__mmask8>(0xff) : firstLanes(lastLength);
  __m512d x[R];
#pragma GCC unroll 24
  for (int j = 0; j < R; ++j) {
    x[j] = Full || j < R - 1 ? _mm512_loadu_pd(target + r + 8 * j)
                             : _mm512_maskz_loadu_pd(last, target + r + 8 * j);
  }
  for (int s = 0; s < steps.count; ++s) {
    const double multiplier = steps.multiplier(s);
    if (multiplier == 0.0) continue;
    const unsigned offset = static_cast<unsigned>(steps.pivotRows[s] - r);
    if (offset < static_cast<unsigned>(8 * R)) {
      // Register and lane come from the same offset: offset 21 sets bit 5 for register 2. As in
      // the other blocks, the reset must precede this step's subtraction.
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
      const __m512d source = Full || j < R - 1 ? _mm512_loadu_pd(u + 8 * j)
                                               : _mm512_maskz_loadu_pd(last, u + 8 * j);
      x[j] = _mm512_sub_pd(x[j], _mm512_mul_pd(m, source));
    }
  }
#pragma GCC unroll 24
  for (int j = 0; j < R; ++j) {
    if (Full || j < R - 1) {
      _mm512_storeu_pd(target + r + 8 * j, x[j]);
    } else {
      _mm512_mask_storeu_pd(target + r + 8 * j, last, x[j]);
    }
  }
}

using StepsBlock = void (*)(double*, const RecordedSteps&, int, int);

// Expands the sequence 0 to 23 into the kernels with 1 to 24 registers, so the kernel for n
// registers sits at index n - 1. All are built with Full false, because one table serves both
// inner blocks and the one that ends the column.
template <int... Registers>
constexpr std::array<StepsBlock, sizeof...(Registers)> avx512StepsBlocks(
    std::integer_sequence<int, Registers...>) {
  return {stepsBlockAvx512<Registers + 1, false>...};
}

// Up to 24 of the 32 vector registers hold the column (192 rows), the rest the multiplier, the
// source and -0.0; a longer column is cut into blocks of as even a size as that allows. The fewer
// the blocks, the fewer times each step's multiplier is loaded and tested.
constexpr int maxAvx512Registers = 24;
constexpr std::array<StepsBlock, maxAvx512Registers> avx512Blocks =
    avx512StepsBlocks(std::make_integer_sequence<int, maxAvx512Registers>{});

// One register block of the rows [begin, end): its kernel and first row.
struct Avx512Block {
  StepsBlock run;
  int r;
};

// Writes the blocks of the rows [begin, end) to `plan` (room for `capacity`) and returns their
// number, or 0 when they do not fit. The cut is stepsAvx512's, which keeps its own loop: calling
// through a shared visitor made that per-column kernel 2 % slower in a whole run.
int planAvx512Blocks(int begin, int end, Avx512Block* plan, int capacity) {
  // Both divisions round up. For 400 rows there are 50 registers and 3 blocks, which get 17, 17
  // and 16 registers and begin at rows 0, 136 and 272 when begin is 0.
  int registers = (end - begin + 7) / 8;
  int blockCount = (registers + maxAvx512Registers - 1) / maxAvx512Registers;
  // Tested before anything is written, so `plan` is not overrun. An empty range also gives 0; the
  // caller then takes its fallback, which finds no blocks either and does nothing.
  if (blockCount > capacity) return 0;
  int planned = 0;
  for (int r = begin; blockCount > 0; --blockCount) {
    const int blockRegisters = (registers + blockCount - 1) / blockCount;
    plan[planned++] = {avx512Blocks[static_cast<std::size_t>(blockRegisters - 1)], r};
    r += 8 * blockRegisters;
    // The remaining registers are shared among the remaining blocks, so both counts must go down
    // together; that keeps each share within maxAvx512Registers and makes the last block end the
    // column.
    registers -= blockRegisters;
  }
  return planned;
}

__attribute__((target("avx512f"))) void stepsAvx512(double* target, const RecordedSteps& steps,
                                                    int begin, int end) {
  // The same cut as in planAvx512Blocks, and the two must be changed together. For 200 rows, 25
  // registers make two blocks of 13 and 12 registers, the second starting 104 rows after the
  // first.
  int registers = (end - begin + 7) / 8;
  int blockCount = (registers + maxAvx512Registers - 1) / maxAvx512Registers;
  for (int r = begin; blockCount > 0; --blockCount) {
    const int blockRegisters = (registers + blockCount - 1) / blockCount;
    // `end` is the end of the column, not of the block. In a block that is not the last one, the
    // length passed to firstLanes can exceed 8, so the code relies on it selecting all eight lanes
    // then.
    avx512Blocks[static_cast<std::size_t>(blockRegisters - 1)](target, steps, r, end);
    r += 8 * blockRegisters;
    registers -= blockRegisters;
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
    // The result is all ones in a lane whose multiplier differs from 0 and all zeros elsewhere, so
    // it can serve directly as the bit mask that merges new and old values below.
    const __m128d changed = _mm_cmpneq_pd(m, zero);
    // The pivot row's base is -0.0 for the whole register, including lanes with multiplier 0; the
    // merge that follows gives those lanes x back.
    const __m128d updated = _mm_sub_pd(pivotRow ? negativeZero : x, _mm_mul_pd(m, s));
    _mm_storeu_pd(values + k, _mm_or_pd(_mm_and_pd(changed, updated), _mm_andnot_pd(changed, x)));
  }
  // At most one entry is left for the scalar kernel, which applies the same zero test.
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
    // The predicate is the unordered "not equal", which is true when an operand is NaN; an ordered
    // one would keep the old value in that lane and hide the NaN.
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
  // Needs no separate tail: with 19 entries the passes start at 0, 8 and 16, and the last one uses
  // 3 lanes. firstLanes gets the number of entries still left, which is more than 8 in the earlier
  // passes.
  for (int k = 0; k < count; k += 8) {
    const __mmask8 lanes = firstLanes(count - k);
    const __m512d x = _mm512_maskz_loadu_pd(lanes, values + k);
    const __m512d m = _mm512_maskz_loadu_pd(lanes, multipliers + k);
    const __mmask8 changed = _mm512_mask_cmp_pd_mask(lanes, m, zero, _CMP_NEQ_UQ);
    // Lanes not in `changed` are copied from x, the first operand, and not from the base. In the
    // pivot row an entry with multiplier 0 thus keeps its value instead of becoming -0.0.
    const __m512d updated = _mm512_mask_sub_pd(x, changed, pivotRow ? negativeZero : x,
                                               _mm512_mul_pd(m, s));
    _mm512_mask_storeu_pd(values + k, lanes, updated);
  }
}

// Several steps on a row of entries, R registers of four entries at a time from entry k: the
// registers are loaded once, taken through every step, and stored once. Every register is whole.
template <int R>
__attribute__((target("avx2"))) inline void rowStepsBlockAvx2(double* values,
                                                              const RecordedRowSteps& steps,
                                                              int k) {
  const __m256d zero = _mm256_setzero_pd();
  const __m256d negativeZero = _mm256_set1_pd(-0.0);
  __m256d x[R];
#pragma GCC unroll 8
  for (int j = 0; j < R; ++j) x[j] = _mm256_loadu_pd(values + k + 4 * j);
  // Shifted to entry k once; adding the stride then moves to the next step while staying at the
  // same entries of the row.
  const double* multipliers = steps.multipliers + k;
  for (int s = 0; s < steps.count; ++s, multipliers += steps.multiplierStride) {
    const __m256d source = _mm256_set1_pd(steps.sources[s]);
    const bool pivotRow = steps.pivotRows[s] != 0;
#pragma GCC unroll 8
    // Every entry has its own multiplier, so a step cannot be skipped as a whole as in the column
    // kernels; the zero test becomes a mask for each register.
    for (int j = 0; j < R; ++j) {
      const __m256d m = _mm256_loadu_pd(multipliers + 4 * j);
      const __m256d changed = _mm256_cmp_pd(m, zero, _CMP_NEQ_UQ);
      const __m256d updated =
          _mm256_sub_pd(pivotRow ? negativeZero : x[j], _mm256_mul_pd(m, source));
      // The blend keeps the running value, which already includes the earlier steps, and not the
      // value first loaded from the row.
      x[j] = _mm256_blendv_pd(x[j], updated, changed);
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < R; ++j) _mm256_storeu_pd(values + k + 4 * j, x[j]);
}

__attribute__((target("avx2"))) void rowStepsAvx2(double* values, const RecordedRowSteps& steps,
                                                  int count) {
  int k = 0;
  // With 27 entries, one block of four registers takes 16, two single registers take entries 16 to
  // 23, and the last 3 go to the scalar kernel. No load reaches past `count`, so a row needs no
  // padding here.
  for (; k + 16 <= count; k += 16) rowStepsBlockAvx2<4>(values, steps, k);
  for (; k + 4 <= count; k += 4) rowStepsBlockAvx2<1>(values, steps, k);
  if (k == count) return;
  RecordedRowSteps rest = steps;
  // Only the multipliers run along the row and have to be shifted to entry k. The sources, the
  // pivot flags and the stride belong to whole steps and stay valid in the copy.
  rest.multipliers += k;
  rowStepsOneByOne<rowStepPortable>(values + k, rest, count - k);
}

// The same with R registers of eight entries, the last one masked to the entries before `count`
// unless the block is Full.
template <int R, bool Full>
__attribute__((target("avx512f"))) inline void rowStepsBlockAvx512(double* values,
                                                                    const RecordedRowSteps& steps,
                                                                    int k, int count) {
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
      // No lane mask is needed in the comparison: in the last register the lanes past `count` were
      // loaded as 0, so they count as unchanged, and the masked store leaves their memory alone.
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

__attribute__((target("avx512f"))) void rowStepsAvx512(double* values,
                                                       const RecordedRowSteps& steps, int count) {
  int k = 0;
  for (; k + 32 <= count; k += 32) rowStepsBlockAvx512<4, true>(values, steps, k, count);
  // Rounds up to whole registers. With 45 entries, 13 remain after the block of 32: case 2, whose
  // last register holds 5 entries. A remainder of 25 to 31 takes case 4.
  switch ((count - k + 7) / 8) {
    case 1:
      rowStepsBlockAvx512<1, false>(values, steps, k, count);
      break;
    case 2:
      rowStepsBlockAvx512<2, false>(values, steps, k, count);
      break;
    case 3:
      rowStepsBlockAvx512<3, false>(values, steps, k, count);
      break;
    case 4:
      rowStepsBlockAvx512<4, false>(values, steps, k, count);
      break;
    default:
      break;
  }
}

#endif

using RowStepsKernel = void (*)(double*, const RecordedRowSteps&, int);

// SSE2 has no kernel of its own for several steps and runs its single-step kernel once per step.
// The return at the end serves other processors and values outside the enumeration.
RowStepsKernel rowStepsKernelFor(VectorKernel kernel) {
#if defined(__x86_64__)
  switch (kernel) {
    case VectorKernel::portable:
      return rowStepsOneByOne<rowStepPortable>;
    case VectorKernel::sse2:
      return rowStepsOneByOne<rowStepSse2>;
    case VectorKernel::avx2:
      return rowStepsAvx2;
    case VectorKernel::avx512:
      return rowStepsAvx512;
  }
#else
  (void)kernel;
#endif
  return rowStepsOneByOne<rowStepPortable>;
}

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
using ColumnsStepsKernel = void (*)(std::span<const StepsTarget>, const RecordedSteps&, int, int);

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

// The steps on every target with one kernel, called directly.
template <StepsKernel Steps>
void stepsOnColumns(std::span<const StepsTarget> targets, const RecordedSteps& steps, int begin,
                    int end) {
  for (const StepsTarget& target : targets) {
    // A target that has seen every step is left out, so stepsOf is not asked for a view with no
    // steps or a negative count.
    if (target.first >= steps.count) continue;
    const RecordedSteps own = stepsOf(target, steps);
    Steps(target.column, own, begin, end);
  }
}

#if defined(__x86_64__)
// stepsOnColumns<stepsAvx512> with the register blocks worked out once (every target spans the
// same rows), which spares each column two integer divisions.
void stepsOnColumnsAvx512(std::span<const StepsTarget> targets, const RecordedSteps& steps,
                          int begin, int end) {
  // Eight blocks of up to 24 registers cover 1536 rows. A longer range does not fit the plan and
  // goes to the general version, which works out the cut for each column.
  constexpr int capacity = 8;
  std::array<Avx512Block, capacity> plan;
  const int planned = planAvx512Blocks(begin, end, plan.data(), capacity);
  if (planned == 0) {
    stepsOnColumns<stepsAvx512>(targets, steps, begin, end);
    return;
  }
  for (const StepsTarget& target : targets) {
    if (target.first >= steps.count) continue;
    const RecordedSteps own = stepsOf(target, steps);
    for (int block = 0; block < planned; ++block) {
      const Avx512Block& run = plan[static_cast<std::size_t>(block)];
      // Blocks run one after another, each taking all steps of this target over its own rows.
      // `end` stays the end of the whole range, since the kernel derives its last mask from it.
      run.run(target.column, own, run.r, end);
    }
  }
}
#endif

// Chooses a kernel that loops over the targets itself, so the jump through a pointer is paid once
// per call and not once per column.
ColumnsStepsKernel columnsStepsKernelFor(VectorKernel kernel) {
#if defined(__x86_64__)
  switch (kernel) {
    case VectorKernel::portable:
      return stepsOnColumns<stepsPortable>;
    case VectorKernel::sse2:
      return stepsOnColumns<stepsSse2>;
    case VectorKernel::avx2:
      return stepsOnColumns<stepsAvx2>;
    case VectorKernel::avx512:
      return stepsOnColumnsAvx512;
  }
#else
  (void)kernel;
#endif
  return stepsOnColumns<stepsPortable>;
}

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

// Each pointer is atomic by itself, but the group is not switched as one: a call made while
// another thread is in setVectorKernel can meet the old or the new kernel. Either gives a complete
// pass, as a call loads its pointer once. `startup` is a plain member because nothing writes it
// after construction.
struct ActiveKernel {
  VectorKernel startup;
  std::atomic<VectorKernel> kind;
  std::atomic<Kernel> function;
  std::atomic<StepsKernel> steps;
  std::atomic<ColumnsStepsKernel> columnsSteps;
  std::atomic<RowStepKernel> rowStep;
  std::atomic<RowStepsKernel> rowSteps;
};

ActiveKernel& activeKernel() {
  // A local static is initialised once, even if several threads arrive together. The environment
  // variable is therefore read on first use only, and a later change to it has no effect.
  static ActiveKernel active = [] {
    const VectorKernel kind = chooseVectorKernel(std::getenv("KINTRACE_PORTABLE_KERNEL"));
    // Atomics can be neither copied nor moved, so this works only because the returned temporary
    // is built directly in the static variable. Storing it in a named local first would not
    // compile.
    return ActiveKernel{kind,
                        kind,
                        kernelFor(kind),
                        stepsKernelFor(kind),
                        columnsStepsKernelFor(kind),
                        rowStepKernelFor(kind),
                        rowStepsKernelFor(kind)};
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
    // SSE2 belongs to the x86-64 baseline, so it needs no run-time test, while the wider sets are
    // asked of the processor.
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

// A null setting or "0" leaves the choice to the processor; text such as "1", or even "no",
// selects the portable kernel.
VectorKernel chooseVectorKernel(const char* portableSetting) {
  if (portableSetting != nullptr && std::strcmp(portableSetting, "") != 0 &&
      std::strcmp(portableSetting, "0") != 0) {
    return VectorKernel::portable;
  }
  // Tried from the widest to the narrowest, so the first supported one wins. Off x86-64 none is
  // supported and the portable kernel is returned.
  for (VectorKernel kernel : {VectorKernel::avx512, VectorKernel::avx2, VectorKernel::sse2}) {
    if (vectorKernelSupported(kernel)) return kernel;
  }
  return VectorKernel::portable;
}

VectorKernel activeVectorKernel() {
  return activeKernel().kind.load(std::memory_order_relaxed);
}

VectorKernel startupVectorKernel() { return activeKernel().startup; }

// Returns false and changes nothing if the processor lacks the instructions. Otherwise all five
// pointers are replaced along with `kind`; a new kind of kernel needs its store here as well as
// its place in activeKernel(). `startup` keeps the first choice, so a caller can go back to it.
bool setVectorKernel(VectorKernel kernel) {
  if (!vectorKernelSupported(kernel)) return false;
  ActiveKernel& active = activeKernel();
  // Relaxed order is enough, because the pointers lead to code and no other data has to become
  // visible with them.
  active.kind.store(kernel, std::memory_order_relaxed);
  active.function.store(kernelFor(kernel), std::memory_order_relaxed);
  active.steps.store(stepsKernelFor(kernel), std::memory_order_relaxed);
  active.columnsSteps.store(columnsStepsKernelFor(kernel), std::memory_order_relaxed);
  active.rowStep.store(rowStepKernelFor(kernel), std::memory_order_relaxed);
  active.rowSteps.store(rowStepsKernelFor(kernel), std::memory_order_relaxed);
  return true;
}

// Covers rows 0 to rowCount - 1 of every target. A targetCount of 0 is allowed and does nothing,
// as happens when applySteps finds only zero multipliers in a step.
void rankOneUpdate(double* const* targets, const double* multipliers, int targetCount,
                   const double* source, int rowCount) {
  activeKernel().function.load(std::memory_order_relaxed)(targets, multipliers, targetCount,
                                                          source, rowCount);
}

// Handles zero multipliers and pivot rows itself, unlike rankOneUpdate. With the AVX2 kernel, the
// target and the sources must be readable up to a whole number of four-row groups from `begin`:
// for rows 0 to 9, rows 10 and 11 are read too.
void applyExchangeSteps(double* target, const RecordedSteps& steps, int begin, int end) {
  activeKernel().steps.load(std::memory_order_relaxed)(target, steps, begin, end);
}

// Targets may start at different steps through their `first` and have separate multipliers, but
// they share the sources, the pivot rows and the row range. The padding needed by the AVX2 kernel
// applies here too.
void applyExchangeStepsToColumns(std::span<const StepsTarget> targets, const RecordedSteps& steps,
                                 int begin, int end) {
  activeKernel().columnsSteps.load(std::memory_order_relaxed)(targets, steps, begin, end);
}

// One step for one row: `source` is the pivot column's entry in that row, and `pivotRow` tells
// whether the row is the pivot row itself.
void applyExchangeStepToRow(double* values, const double* multipliers, int count, double source,
                            bool pivotRow) {
  activeKernel().rowStep.load(std::memory_order_relaxed)(values, multipliers, count, source,
                                                         pivotRow);
}

// Gives each entry the steps in recorded order, since a later step builds on the value left by the
// one before it.
void applyExchangeStepsToRow(double* values, const RecordedRowSteps& steps, int count) {
  activeKernel().rowSteps.load(std::memory_order_relaxed)(values, steps, count);
}

}  // namespace kintrace
