#pragma once

#include <cstddef>

// Reading one row of a column-major table, made with vector gathers where the processor has them.

namespace kintrace {

// values[k] = first[k * stride] for every k in [0, count) with skip[k] == 0; values[k] is left as
// it is where skip[k] != 0, and first[k * stride] is then not read. Uses the vector kernel that
// activeVectorKernel() names; every kernel reads and writes the same entries.
void gatherRow(double* values, const double* first, std::size_t stride,
               const unsigned char* skip, int count);

}  // namespace kintrace
