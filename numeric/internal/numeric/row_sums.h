#pragma once

// Sums over rows of numbers, made with vectors where the processor has them.

namespace kintrace {

// sums[k] = sums[k] + |values[k]| for k in [0, count): one rounded addition each, as written.
// Uses the vector kernel that activeVectorKernel() names; every kernel gives the same bits.
void addMagnitudes(double* sums, const double* values, int count);

}  // namespace kintrace
