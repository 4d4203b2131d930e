#pragma once

// The multipliers of one exchange step on the paired layout, for the record of the constraint
// rows and for the objective and work rows, made with vectors where the processor has them.

#include <span>
#include <vector>

namespace kintrace {

// `multipliers` holds, for variables 0..n, each column's pivot-row entry as the step finds it (a
// derived partner's entry is of no use), and `roles` the pairs (see column_pairs.h); piv is the
// pivot's reciprocal. For every variable k in [1, n]:
// - a derived partner whose stored multiplier m = multipliers[k - 1] gives a stored pivot-row
//   entry -m * piv that is not an underflow to +0.0 (m != 0 with -m * piv == +0.0): its
//   objective and work rows take rowMultipliers[k] = partnerEntry(m), and its constraint rows,
//   which follow the stored column, multipliers[k] = 0;
// - a derived partner whose stored entry would underflow is left alone in both arrays, and its
//   stored variable k - 1 is appended to `splits` (in increasing order): the pair must be split
//   before the step;
// - every other variable: rowMultipliers[k] = multipliers[k].
// rowMultipliers must hold n + 1 values; entry 0 of both arrays is left alone. Uses the vector
// kernel that activeVectorKernel() names; every kernel gives the same bits.
void pairMultipliers(std::span<double> multipliers, std::span<double> rowMultipliers,
                     std::span<const char> roles, double piv, std::vector<int>& splits);

}  // namespace kintrace
