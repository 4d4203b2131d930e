#pragma once

// The ratios of the simplex ratio test, computed with vectors where the processor has them.

namespace kintrace {

// What smallestRatio found among the limiting constraints.
struct SmallestRatio {
  bool anyLimiting = false;  // some constraint's pivot-column entry is below -tolerance
  bool anyNaN = false;       // some limiting constraint's ratio is a NaN
  double value = 0.0;        // the smallest ratio that is not a NaN (either zero when it is 0)
};

// For every constraint i in [1, m] (entry i of both arrays; entry 0 is not read) whose
// pivot-column entry is below -tolerance, its ratio -constants[i] / pivotColumn[i], each one
// negation and one rounded division as written; ratios[i] receives that ratio, and a NaN for
// every other constraint. `ratios` must hold m + 1 values (ratios[0] is left alone). Uses the
// vector kernel that activeVectorKernel() names; every kernel gives the same bits.
SmallestRatio smallestRatio(const double* constants, const double* pivotColumn, int m,
                            double tolerance, double* ratios);

}  // namespace kintrace
