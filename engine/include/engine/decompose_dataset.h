#pragma once

#include <span>

#include "engine/inference_run.h"
#include "engine/matrix.h"
#include "engine/run_context.h"

namespace kintrace {

// A singular value counts as non-zero when it exceeds this value: 1e-4 held in single precision
// and widened, so the cut-off is the one single-precision data has always used.
inline constexpr double singularValueThreshold = 9.999999747378752e-05;

// Decomposes dataset block `block` (index k, m = block.experimentCount >= 2) just read: its rates
// go into run.rateMatrix from column block.firstRateColumn + 1 on, slice k of
// run.particularNetworks and run.rightSingularVectors is filled, run.nullSpaceDims[k - 1] is set to
// the count of singular values at or below singularValueThreshold, and the block's m - 1
// transformed rows and its N inverse singular values are written to the run log. The rows 1..m-1
// of block.linearExpression are overwritten with the left singular vectors.
void decomposeDataset(InferenceRun& run, DatasetBlock& block, RunContext& context);

// Moves the largest singular values to the end of `w` in ascending order, at most `maxMoves`
// of them (m - 1, the rows of the decomposed matrix), keeping each value with its column of
// `leftVectors` (rows 1..leftRowCount) and of `rightVectors`. Each move takes the first maximum of
// w(1..e) to position e, for e = N, N - 1, ...; it stops after maxMoves moves or when w(1..e-1)
// holds no positive value. Nothing moves when no value is positive.
void orderSingularValues(std::span<double> w, Matrix& leftVectors, int leftRowCount,
                         Matrix& rightVectors, int maxMoves);

}  // namespace kintrace
