#pragma once

#include "engine/inference_parameters.h"
#include "engine/inference_run.h"
#include "engine/matrix.h"
#include "engine/run_context.h"
#include "engine/run_observer.h"
#include "output/write_status.h"

namespace kintrace {

// Fills and prunes run.coexpressionMatrix (N x N) from run.expressionMatrix and the first
// M - K columns of run.rateMatrix, writes it to CC.dat in context.outputDirectory, and releases
// run.expressionMatrix and run.rateMatrix. The mutual information is computed on
// context.threadCount threads with the same result for any count. Returns the failure of writing
// CC.dat, if any (the matrix is filled either way). When context.observer asks the run to stop
// (checked between the rows of the correlations and before each pair of the mutual information)
// the stage returns early with success, leaving run.coexpressionMatrix incomplete and CC.dat
// unwritten; the caller then sees the request itself.
[[nodiscard]] WriteStatus computeCoexpression(InferenceRun& run,
                                              const InferenceParameters& parameters,
                                              RunContext& context);

// Absolute Pearson correlation of every pair of rows of `rates` over its first `columnCount`
// columns (G x G, symmetric). A constant row correlates 1.0 with another constant row of the same
// value and 0.0 with everything else. Once `observer` (may be null) asks to stop, checked before
// each row, the rows not begun stay 0.
Matrix computeRateCorrelation(const Matrix& rates, int columnCount,
                              const RunObserver* observer = nullptr);

// Gaussian-kernel estimate of the mutual information of every pair of rows of `expression` over
// all its columns (G x G, symmetric, may be negative), computed on `threadCount` threads
// (0: all cores) with the same result for any count. Once `observer` (may be null) asks to stop,
// checked before each pair, the pairs not begun stay 0.
Matrix computeMutualInformation(const Matrix& expression, int threadCount,
                                const RunObserver* observer = nullptr);

// For each gene row g = 1..geneCount of the N x N `coexpression`: every entry of columns 1..G
// that is below `threshold` when the scan reaches it zeroes the smallest positive entry of the
// whole row (lowest column among equals), at most 6 times per row. Rows G + 1..N are untouched.
void pruneCoexpression(Matrix& coexpression, int geneCount, double threshold);

}  // namespace kintrace
