/*
 * Declares the kernels as free functions whose signatures match the function pointers of
 * VectorKernelTable, so that one table can be filled per instruction set. The public wrappers,
 * such as pairMultipliers, reach them through activeKernels(). A changed parameter list must
 * therefore change in the table and in every variant together.
 */
#pragma once

// Every instruction set's form of every kernel entry point (the contracts are those of
// VectorKernelTable in vector_kernel.h). Each is defined beside the others of its operation;
// vector_kernel.cpp puts them into the tables. Only the portable forms exist off x86-64.

#include <cstddef>
#include <span>
#include <vector>

#include "numeric/recorded_steps.h"
#include "numeric/smallest_ratio.h"

namespace kintrace::kernels {

// recorded_steps.cpp
void exchangeStepsPortable(double* target, const RecordedSteps& steps, int begin, int end);
void exchangeStepsToColumnsPortable(std::span<const StepsTarget> targets,
                                    const RecordedSteps& steps, int begin, int end);
// With pivotRow set, the old value is replaced by -0.0 before the subtraction: multiplier 3 and
// source 0.5 give -1.5 whatever the entry held.
void exchangeStepToRowPortable(double* values, const double* multipliers, int count,
                               double source, bool pivotRow);
void exchangeStepsToRowPortable(double* values, const RecordedRowSteps& steps, int count);
// row_maximum.cpp, row_sums.cpp, smallest_ratio.cpp, pair_multipliers.cpp, row_gather.cpp
int firstLargestEntryPortable(const double* values, int count);
void addMagnitudesPortable(double* sums, const double* values, int count);
// Both input arrays are indexed 1..m, so they need m + 1 entries. A constant of 6 over a column
// entry of -2 gives the ratio -6 / -2 = 3.
SmallestRatio smallestRatioPortable(const double* constants, const double* pivotColumn, int m,
                                    double tolerance, double* ratios);
// count includes entry 0, and the loop starts at 1 because a derived partner reads multipliers[k -
// 1]. With stored multiplier 2 and piv 0.5 the product is -1, so the row multiplier becomes -2 and
// multipliers[k] becomes 0. splits is appended to, not cleared.
void pairMultipliersPortable(double* multipliers, double* rowMultipliers, const char* roles,
                             double piv, int count, std::vector<int>& splits);
void gatherRowPortable(double* values, const double* first, std::size_t stride,
                       const unsigned char* skip, int count);

#if defined(__x86_64__)

// This set has its own forms of the exchange steps only; its table takes the other entry points
// from a narrower set.
void exchangeStepsSse2(double* target, const RecordedSteps& steps, int begin, int end);
void exchangeStepsToColumnsSse2(std::span<const StepsTarget> targets, const RecordedSteps& steps,
                                int begin, int end);
void exchangeStepToRowSse2(double* values, const double* multipliers, int count, double source,
                           bool pivotRow);
void exchangeStepsToRowSse2(double* values, const RecordedRowSteps& steps, int count);

void exchangeStepsAvx2(double* target, const RecordedSteps& steps, int begin, int end);
void exchangeStepsToColumnsAvx2(std::span<const StepsTarget> targets, const RecordedSteps& steps,
                                int begin, int end);
void exchangeStepToRowAvx2(double* values, const double* multipliers, int count, double source,
                           bool pivotRow);
void exchangeStepsToRowAvx2(double* values, const RecordedRowSteps& steps, int count);
int firstLargestEntryAvx2(const double* values, int count);
void addMagnitudesAvx2(double* sums, const double* values, int count);
SmallestRatio smallestRatioAvx2(const double* constants, const double* pivotColumn, int m,
                                double tolerance, double* ratios);

void exchangeStepsAvx512(double* target, const RecordedSteps& steps, int begin, int end);
void exchangeStepsToColumnsAvx512(std::span<const StepsTarget> targets,
                                  const RecordedSteps& steps, int begin, int end);
void exchangeStepToRowAvx512(double* values, const double* multipliers, int count,
                             double source, bool pivotRow);
void exchangeStepsToRowAvx512(double* values, const RecordedRowSteps& steps, int count);
int firstLargestEntryAvx512(const double* values, int count);
void addMagnitudesAvx512(double* sums, const double* values, int count);
SmallestRatio smallestRatioAvx512(const double* constants, const double* pivotColumn, int m,
                                  double tolerance, double* ratios);
// Carries the previous block's multipliers as loaded, so lane 0 still finds its predecessor. A
// block where any pair underflows, such as stored 1e-200 with piv -1e-200, is redone by the scalar
// loop, which keeps splits in increasing order.
void pairMultipliersAvx512(double* multipliers, double* rowMultipliers, const char* roles,
                           double piv, int count, std::vector<int>& splits);
void gatherRowAvx512(double* values, const double* first, std::size_t stride,
                     const unsigned char* skip, int count);

#endif

}  // namespace kintrace::kernels
