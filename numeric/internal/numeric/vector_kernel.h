#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

#include "numeric/recorded_steps.h"
#include "numeric/smallest_ratio.h"
#include "numeric/vector_kernel_choice.h"

// The vector kernels of the simplex solver: one table of entry points per x86-64 instruction set,
// and the active one. Every set gives the same positions as the portable one, and the same bits
// for every result that is a number (signed zeros, subnormals and infinities included); the wider
// sets are only faster. Where the arithmetic gives a NaN, every set gives a NaN, but its sign and
// payload are not part of the promise: IEEE 754 leaves them open, the instruction sets propagate
// different operands, and an optimising compiler may turn -0.0 - x into -x. The solver only ever
// asks whether an entry is a NaN, never which one. Which set runs: vector_kernel_choice.h.

namespace kintrace {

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
