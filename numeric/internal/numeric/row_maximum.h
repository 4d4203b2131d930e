#pragma once

// The first largest entry of a row of numbers, found with vectors where the processor has them.

namespace kintrace {

// The position of the first largest number in values[0..count), NaNs left out: the first k with
// values[k] == m, m being the largest value that is not a NaN (so +0.0 and -0.0 count as equal).
// Returns -1 when count is 0 or every value is a NaN. Uses the vector kernel that
// activeVectorKernel() names; every kernel gives the same position.
int firstLargestEntry(const double* values, int count);

}  // namespace kintrace
