#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "numeric/recorded_steps.h"
#include "numeric/smallest_ratio.h"

// The vector kernels of the simplex solver, one set per x86-64 instruction set, and which set a
// process runs. Every set gives the same bits (or the same positions) as the portable one; the
// wider sets are only faster.

namespace kintrace {

enum class VectorKernel { portable, sse2, avx2, avx512 };

// Every kernel, narrowest first.
inline constexpr VectorKernel allVectorKernels[] = {VectorKernel::portable, VectorKernel::sse2,
                                                    VectorKernel::avx2, VectorKernel::avx512};

// The name of a kernel as benchmarks and messages show it ("portable", "sse2", "avx2", "avx512").
std::string_view vectorKernelName(VectorKernel kernel);

// True when this processor can run `kernel` (portable and sse2 always can on x86-64).
bool vectorKernelSupported(VectorKernel kernel);

// The kernel a process uses unless told otherwise: the portable one when `portableSetting` (the
// value of the environment variable KINTRACE_PORTABLE_KERNEL, null when unset) is set to anything
// but "" or "0"; otherwise the widest kernel this processor supports.
VectorKernel chooseVectorKernel(const char* portableSetting);

// The kernel every entry point runs now. The first call reads KINTRACE_PORTABLE_KERNEL and
// applies chooseVectorKernel.
VectorKernel activeVectorKernel();

// The kernel the first call of activeVectorKernel chose from the environment; setVectorKernel
// does not change it.
VectorKernel startupVectorKernel();

// Makes every entry point run `kernel` from now on, in every thread (for tests and benchmarks).
// Returns false and changes nothing when this processor cannot run it.
bool setVectorKernel(VectorKernel kernel);

// Every entry point of one kernel set. The public functions (applyExchangeSteps, firstLargestEntry
// and the others, contracts in their headers) call the active set's; an instruction set without
// its own form of an entry point takes a narrower set's.
struct VectorKernelTable {
  void (*exchangeSteps)(double* target, const RecordedSteps& steps, int begin, int end);
  void (*exchangeStepsToColumns)(std::span<const StepsTarget> targets, const RecordedSteps& steps,
                                 int begin, int end);
  void (*exchangeStepToRow)(double* values, const double* multipliers, int count, double source,
                            bool pivotRow);
  void (*exchangeStepsToRow)(double* values, const RecordedRowSteps& steps, int count);
  int (*firstLargestEntry)(const double* values, int count);
  void (*addMagnitudes)(double* sums, const double* values, int count);
  SmallestRatio (*smallestRatio)(const double* constants, const double* pivotColumn, int m,
                                 double tolerance, double* ratios);
  // pairMultipliers (pair_multipliers.h) on the raw arrays of variables 0..count - 1.
  void (*pairMultipliers)(double* multipliers, double* rowMultipliers, const char* roles,
                          double piv, int count, std::vector<int>& splits);
  void (*gatherRow)(double* values, const double* first, std::size_t stride,
                    const unsigned char* skip, int count);
};

namespace detail {
// The active kernel's table: null until the first call of activeKernels or setVectorKernel, which
// choose from the environment (constant-initialised, so that it is valid before any other static
// initialisation runs).
inline std::atomic<const VectorKernelTable*> activeKernelTable{nullptr};
const VectorKernelTable& chooseKernelsAtFirstUse();
}  // namespace detail

// The entry points of the active kernel.
inline const VectorKernelTable& activeKernels() {
  const VectorKernelTable* const table = detail::activeKernelTable.load(std::memory_order_relaxed);
  return table != nullptr ? *table : detail::chooseKernelsAtFirstUse();
}

}  // namespace kintrace
