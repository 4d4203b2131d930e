#pragma once

#include "engine/inference_parameters.h"
#include "engine/inference_run.h"
#include "engine/matrix.h"
#include "engine/run_context.h"
#include "output/write_status.h"

namespace kintrace {

// Fills and prunes run.coexpressionMatrix (N x N) from run.expressionMatrix and the first
// M - K columns of run.rateMatrix, writes it to CC.dat in context.outputDirectory, and releases
// run.expressionMatrix and run.rateMatrix. The mutual information is computed on
// context.threadCount threads with the same result for any count. Returns the failure of writing
// CC.dat, if any (the matrix is filled either way).
[[nodiscard]] WriteStatus computeCoexpression(InferenceRun& run,
                                              const InferenceParameters& parameters,
                                              RunContext& context);

// Absolute Pearson correlation of every pair of rows of `rates` over its first `columnCount`
// columns (G x G, symmetric). A constant row correlates 1.0 with another constant row of the same
// value and 0.0 with everything else.
Matrix computeRateCorrelation(const Matrix& rates, int columnCount);

// Gaussian-kernel estimate of the mutual information of every pair of rows of `expression` over
// all its columns (G x G, symmetric, may be negative), computed on `threadCount` threads
// (0: all cores) with the same result for any count.
Matrix computeMutualInformation(const Matrix& expression, int threadCount);

// For each gene row g = 1..geneCount of the N x N `coexpression`: every entry of columns 1..G
// that is below `threshold` when the scan reaches it zeroes the smallest positive entry of the
// whole row (lowest column among equals), at most 6 times per row. Rows G + 1..N are untouched.
void pruneCoexpression(Matrix& coexpression, int geneCount, double threshold);

}  // namespace kintrace
