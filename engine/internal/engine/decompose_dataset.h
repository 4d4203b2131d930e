#pragma once

#include <span>

#include "engine/data_file_reader.h"
#include "engine/matrix.h"
#include "engine/run_context.h"

namespace kintrace {

// A singular value counts as non-zero when it exceeds this value: 1e-4 held in single precision
// and widened, so the cut-off is the one single-precision data has always used.
inline constexpr double singularValueThreshold = 9.999999747378752e-05;

// How a block is decomposed: `full` by svdcmp, keeping V_k whole (N x N) for the tableau form;
// `thin` by LAPACK (thin_svd.h), keeping only the row-space columns Z_k + 1..N of V_k (N x r_k)
// for the row-space form, in O((m - 1)^2 N) work instead of O(N^3).
enum class DecompositionForm { full, thin };

// What the decomposition of one dataset block makes.
struct DatasetDecomposition {
  Matrix rates;  // N x (m - 1), forward-difference rates of 2 raised to the values
  // full: V_k, N x N, the singular values ordered as orderSingularValues leaves them; thin: the
  // row-space columns of V_k, N x r_k, in ascending order of their singular values.
  Matrix rightSingularVectors;
  Matrix particularNetwork;  // J0_k, N x N: the minimum-norm least-squares network
  int nullSpaceDim = 0;      // Z_k: singular values at or below singularValueThreshold
};

// Decomposes dataset block `block` (m = block.experimentCount >= 2) into `result`: transforms its
// values to 2 raised to them, takes their rates, decomposes the m - 1 transformed rows in `form`,
// and forms the pseudo-inverse and the particular network. Writes the block's m - 1 transformed
// rows and its N inverse singular values to context.log, numerical warnings to context.warnings.
// The thin form logs Z_k zeros, then the inverses of the r_k values above the threshold in
// ascending order of the values, the layout the full form's ordering gives, and Z_k is N minus the
// number of values above the threshold; should LAPACK not converge, the block is decomposed in full
// (svdcmp) and V_k cut to its row-space columns. Returns the run log's failure, if writing to it
// failed (the result is complete either way).
[[nodiscard]] Status decomposeDataset(const DatasetBlock& block, RunContext& context,
                                      DatasetDecomposition& result,
                                      DecompositionForm form = DecompositionForm::full);

// Keeps only columns nullSpaceDim + 1..N of the N x N `v` (the row-space columns), in order.
void keepRowSpaceColumns(Matrix& v, int nullSpaceDim);

// Moves the largest singular values to the end of `w` in ascending order, at most `maxMoves`
// of them (m - 1, the rows of the decomposed matrix), keeping each value with its column of
// `leftVectors` (rows 1..leftRowCount) and of `rightVectors`. Each move takes the first maximum of
// w(1..e) to position e, for e = N, N - 1, ...; it stops after maxMoves moves or when w(1..e-1)
// holds no positive value. Nothing moves when no value is positive.
void orderSingularValues(std::span<double> w, Matrix& leftVectors, int leftRowCount,
                         Matrix& rightVectors, int maxMoves);

}  // namespace kintrace
