#pragma once

#include <cstddef>
#include <span>

// Exchange steps as the paired layout records them, brought into columns and rows of the tableau:
// the inner loops of the simplex solver, made with vectors where the processor has them. Every
// kernel computes each element as one rounded multiply followed by one rounded subtract (no fused
// multiply-add), so all kernels give the same bits, NaNs aside (a NaN stays a NaN, of any sign:
// vector_kernel.h). Each call runs the kernel that activeVectorKernel() names.

namespace kintrace {

// Exchange steps as a record keeps them for one column: step s has its scaled pivot column at
// sources + s * sourceStride, the column's multiplier at multipliers[s * multiplierStride] (0 when
// the step leaves the column alone) and its pivot row at pivotRows[s].
struct RecordedSteps {
  const double* sources = nullptr;
  std::size_t sourceStride = 0;
  const double* multipliers = nullptr;
  std::size_t multiplierStride = 0;
  const int* pivotRows = nullptr;
  int count = 0;
  const double* source(int s) const { return sources + static_cast<std::size_t>(s) * sourceStride; }
  double multiplier(int s) const { return multipliers[static_cast<std::size_t>(s) * multiplierStride]; }
};

// The recorded steps on one stretch [begin, end) of a column, in order: for every step s whose
// multiplier is not 0 (a NaN counts as not 0), the entry at its pivot row (when it lies in the
// stretch) first becomes -0.0, then
//   target[r] = target[r] - multiplier(s) * source(s)[r]   for every r in [begin, end).
// Each element therefore goes through exactly the operations of the rank-1 updates of those steps
// with the pivot row's entry reset, in the same order. `target` must not overlap any source. The
// kernels may read (never write) the target and every source on to the next multiple of eight
// rows past `end`: the caller's columns must extend that far, as padded tableau columns do.
void applyExchangeSteps(double* target, const RecordedSteps& steps, int begin, int end);

// One column's part in applyExchangeStepsToColumns: the column, where its multipliers start, and
// the first recorded step it has not seen.
struct StepsTarget {
  double* column = nullptr;
  std::size_t multiplierOffset = 0;
  int first = 0;
};

// applyExchangeSteps on every target: the column of target t takes the steps from step
// targets[t].first on, with its multiplier of step s at
// steps.multipliers[targets[t].multiplierOffset + s * steps.multiplierStride].
void applyExchangeStepsToColumns(std::span<const StepsTarget> targets, const RecordedSteps& steps,
                                 int begin, int end);

// One exchange step on entries of one row of several columns: for every k in [0, count) whose
// multipliers[k] is not 0 (a NaN counts as not 0),
//   values[k] = (pivotRow ? -0.0 : values[k]) - multipliers[k] * source,
// the operations applyExchangeSteps makes on an entry of that row; the others keep their value.
void applyExchangeStepToRow(double* values, const double* multipliers, int count, double source,
                            bool pivotRow);

// Exchange steps as a record keeps them for one row of several columns: step s has the columns'
// multipliers at multipliers + s * multiplierStride (one per column, 0 where the step leaves the
// column alone), the row's entry of its scaled pivot column at sources[s], and pivotRows[s] != 0
// when the row is the step's pivot row.
struct RecordedRowSteps {
  const double* multipliers = nullptr;
  std::size_t multiplierStride = 0;
  const double* sources = nullptr;
  const unsigned char* pivotRows = nullptr;
  int count = 0;
};

// applyExchangeStepToRow for every recorded step in order, on values[0..count): each entry gets
// exactly the operations of those single steps, but is loaded and stored once.
void applyExchangeStepsToRow(double* values, const RecordedRowSteps& steps, int count);

}  // namespace kintrace
