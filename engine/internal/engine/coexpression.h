#pragma once

#include <functional>

#include "engine/inference_parameters.h"
#include "engine/matrix.h"
#include "engine/run_context.h"
#include "engine/run_observer.h"
#include "output/status.h"

namespace kintrace {

class PairScorer;

// Scores the co-expression of the run's variables into `coexpression` (N x N, N =
// variableCount): for the G genes, the weighted sum of the rate correlation of `rates` (G rows)
// over its first `rateColumnCount` columns and the mutual information of `expression` (G rows, all
// its columns); 1.0 in row and column N; 0.0 elsewhere. Then prunes the gene rows
// (pruneCoexpression with parameters.coexpressionThreshold) and writes the matrix to CC.dat in
// context.outputDirectory. The mutual information is computed on context.threadCount threads, or
// by context.pairScorer when there is one, with the same result for any count and scorer. Takes
// the expression and rate tables by value, so that a caller that moves them in has them freed
// here. Returns the failure of writing CC.dat, if any (the matrix
// is filled either way). When context.observer asks the run to stop (checked between the rows of
// the correlations and before each pair of the mutual information) the stage returns
// Status::cancelled() at once, leaving `coexpression` incomplete and CC.dat unwritten.
[[nodiscard]] Status computeCoexpression(Matrix expression, Matrix rates, int rateColumnCount,
                                         int variableCount, const InferenceParameters& parameters,
                                         RunContext& context, Matrix& coexpression);

// Absolute Pearson correlation of every pair of rows of `rates` over its first `columnCount`
// columns (G x G, symmetric). A constant row correlates 1.0 with another constant row of the same
// value and 0.0 with everything else. Once `observer` (may be null) asks to stop, checked before
// each row, the rows not begun stay 0.
Matrix computeRateCorrelation(const Matrix& rates, int columnCount,
                              const RunObserver* observer = nullptr);

// Gaussian-kernel estimate of the mutual information of every pair of rows of `expression` over
// all its columns (G x G, symmetric, may be negative), computed on `threadCount` threads
// (0: all cores) with the same result for any count. Once `observer` (may be null) asks to stop,
// checked before each pair, the pairs not begun stay 0. `onPairsScored` (may be empty) hears, from
// the workers one at a time and in increasing count, how many of the G (G + 1) / 2 pairs are
// scored, a few hundred times in all and once more when the last is. With a `scorer`, the pairs are
// scored by it (pair_scorer.h) instead of on this process's threads, to the same bits.
Matrix computeMutualInformation(
    const Matrix& expression, int threadCount, const RunObserver* observer = nullptr,
    const std::function<void(long long scored, long long pairs)>& onPairsScored = {},
    PairScorer* scorer = nullptr);

// For each gene row g = 1..geneCount of the N x N `coexpression`: every entry of columns 1..G
// that is below `threshold` when the scan reaches it zeroes the smallest positive entry of the
// whole row (lowest column among equals), at most 6 times per row. Rows G + 1..N are untouched.
void pruneCoexpression(Matrix& coexpression, int geneCount, double threshold);

}  // namespace kintrace
