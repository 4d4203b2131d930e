// Per-dataset decomposition: rates, singular value decomposition of the transformed rows, the
// pseudo-inverse and the dataset's minimum-norm network.
#include "engine/decompose_dataset.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/text_input.h"
#include "numeric/svdcmp.h"
#include "numeric/thin_svd.h"
#include "output/number_text.h"

namespace kintrace {

namespace {

// Largest rate of change a run takes: the co-expression stage sums squares of rates, which
// overflow beyond about 1e154. Levels of at most 2^maxLog2Level reach this only with a time step
// below 1e-140.
constexpr double maxRateMagnitude = 1e150;

void swapColumns(Matrix& matrix, int rowCount, int first, int second) {
  if (first == second) {
    return;
  }
  for (int row = 1; row <= rowCount; ++row) {
    std::swap(matrix(row, first), matrix(row, second));
  }
}

bool anyPositive(std::span<const double> w, int count) {
  for (int l = 0; l < count; ++l) {
    if (w[static_cast<std::size_t>(l)] > 0.0) {
      return true;
    }
  }
  return false;
}

}  // namespace

void orderSingularValues(std::span<double> w, Matrix& leftVectors, int leftRowCount,
                         Matrix& rightVectors, int maxMoves) {
  const int n = static_cast<int>(w.size());
  if (!anyPositive(w, n)) {
    return;
  }
  // Each pass puts the first maximum of w(1..end) at position `end`; positions after `end` hold
  // the values already moved, in ascending order. The loop ends after maxMoves moves or when no
  // positive value is left in front of `end`.
  int end = n;
  int move = 1;
  while (true) {
    int idx = 1;
    for (int l = 2; l <= end; ++l) {
      if (w[static_cast<std::size_t>(l - 1)] > w[static_cast<std::size_t>(idx - 1)]) {
        idx = l;
      }
    }
    std::swap(w[static_cast<std::size_t>(end - 1)], w[static_cast<std::size_t>(idx - 1)]);
    swapColumns(leftVectors, leftRowCount, end, idx);
    swapColumns(rightVectors, rightVectors.rows(), end, idx);
    ++move;
    --end;
    if (move > maxMoves || end - 1 < 1 || !anyPositive(w, end - 1)) {
      break;
    }
  }
}

void keepRowSpaceColumns(Matrix& v, int nullSpaceDim) {
  const int n = v.rows();
  Matrix kept(n, v.columns() - nullSpaceDim);
  for (int c = 1; c <= kept.columns(); ++c) {
    for (int j = 1; j <= n; ++j) kept(j, c) = v(j, nullSpaceDim + c);
  }
  v = std::move(kept);
}

namespace {

// J0 = rates * Q, the minimum-norm least-squares network of the dataset.
void formParticularNetwork(const Matrix& rates, const Matrix& q, Matrix& particular) {
  const int n = rates.rows();
  const int rows = rates.columns();
  for (int col = 1; col <= n; ++col) {
    for (int i = 1; i <= n; ++i) {
      double sum = 0.0;
      for (int j = 1; j <= rows; ++j) {
        sum += rates(i, j) * q(j, col);
      }
      particular(i, col) = sum;
    }
  }
}

// The full decomposition by svdcmp: V_k whole, every inverse singular value logged in the order
// orderSingularValues leaves them, Q summed over all N columns.
void decomposeFull(Matrix& l, int rows, RunContext& context, DatasetDecomposition& result) {
  const int n = l.columns();
  result.rightSingularVectors = Matrix(n, n);
  Matrix& v = result.rightSingularVectors;
  std::vector<double> w(static_cast<std::size_t>(n), 0.0);
  svdcmp(l.data(), rows, n, l.rows(), v.rows(), w.data(), v.data(), context.warnings);
  orderSingularValues(w, l, rows, v, rows);

  std::vector<double> inverse(static_cast<std::size_t>(n), 0.0);
  int nullSpaceDim = 0;
  for (int i = 1; i <= n; ++i) {
    const double value = w[static_cast<std::size_t>(i - 1)];
    if (value > singularValueThreshold) {
      inverse[static_cast<std::size_t>(i - 1)] = 1.0 / value;
    } else {
      ++nullSpaceDim;
    }
    context.log.logInverseSingularValue(inverse[static_cast<std::size_t>(i - 1)]);
  }
  result.nullSpaceDim = nullSpaceDim;

  // Q = transpose of V * W+ * U^T, the transposed pseudo-inverse of A.
  Matrix q(rows, n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= rows; ++j) {
      double sum = 0.0;
      for (int s = 1; s <= n; ++s) {
        sum += (l(j, s) * inverse[static_cast<std::size_t>(s - 1)]) * v(i, s);
      }
      q(j, i) = sum;
    }
  }
  formParticularNetwork(result.rates, q, result.particularNetwork);
}

// The thin decomposition: only the row-space columns of V_k, in ascending order of their values;
// false when LAPACK did not converge (nothing is logged then).
bool decomposeThin(const Matrix& l, int rows, RunContext& context, DatasetDecomposition& result) {
  const int n = l.columns();
  ThinSvd svd;
  if (!thinSvd(l.data(), rows, n, l.rows(), svd)) return false;
  // LAPACK's values descend: the first r of them exceed the threshold.
  int r = 0;
  while (r < svd.rank && svd.values[static_cast<std::size_t>(r)] > singularValueThreshold) ++r;
  result.nullSpaceDim = n - r;
  // Column c of W is the vector of the c-th smallest value above the threshold, LAPACK's r - c.
  const auto lapackIndex = [&](int c) { return r - c; };
  Matrix& w = result.rightSingularVectors;
  w = Matrix(n, r);
  std::vector<double> inverse(static_cast<std::size_t>(r) + 1, 0.0);
  for (int c = 1; c <= r; ++c) {
    for (int j = 1; j <= n; ++j) w(j, c) = svd.v(j - 1, lapackIndex(c));
    inverse[static_cast<std::size_t>(c)] =
        1.0 / svd.values[static_cast<std::size_t>(lapackIndex(c))];
  }
  for (int t = 1; t <= n - r; ++t) context.log.logInverseSingularValue(0.0);
  for (int c = 1; c <= r; ++c) context.log.logInverseSingularValue(inverse[static_cast<std::size_t>(c)]);

  // Q(j, i) = sum over the row-space columns c of (U(j, c) / s_c) W(i, c), c increasing.
  Matrix q(rows, n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= rows; ++j) {
      double sum = 0.0;
      for (int c = 1; c <= r; ++c) {
        sum += (svd.u(j - 1, lapackIndex(c)) * inverse[static_cast<std::size_t>(c)]) * w(i, c);
      }
      q(j, i) = sum;
    }
  }
  formParticularNetwork(result.rates, q, result.particularNetwork);
  return true;
}

// The message for the step from time point j to j + 1 of `block`, which makes the rate of
// variable i `rate`.
std::string tooSmallStepMessage(const DatasetBlock& block, const RunContext& context, int j, int i,
                                double rate) {
  const auto text = [](double value) { return significantNumberText(value, 6); };
  const double from = block.timePoints[static_cast<std::size_t>(j - 1)];
  const double to = block.timePoints[static_cast<std::size_t>(j)];
  std::string where = context.dataFile.empty() ? std::string("the data file")
                                               : controlCharactersEscaped(context.dataFile.string());
  return where + ", dataset " + std::to_string(block.index) + ": the sampling times " + text(from) +
         " and " + text(to) + " are only " + text(to - from) +
         " apart, so the rate of change of variable " + std::to_string(i) + " between them is " +
         text(rate) + ", beyond the " + text(maxRateMagnitude) +
         " the run can compute with; the sampling times are too close together (a wrong unit or "
         "a mistyped exponent?)";
}

}  // namespace

Status decomposeDataset(const DatasetBlock& block, RunContext& context,
                        DatasetDecomposition& result, DecompositionForm form) {
  const int m = block.experimentCount;
  const int rows = m - 1;  // rows of the decomposed matrix A
  const int n = block.rawRows.rows();
  result.particularNetwork = Matrix(n, n);

  // The values as levels: l(j, i) = 2^value of variable i at time j. Rows 1..m-1 become U.
  Matrix l(m, n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= m; ++j) {
      l(j, i) = std::pow(2.0, block.rawRows(i, j));
    }
  }

  // Forward-difference rates of the transformed values.
  result.rates = Matrix(n, rows);
  Matrix& rates = result.rates;
  for (int j = 1; j <= rows; ++j) {
    const double dt = block.timePoints[static_cast<std::size_t>(j)] -
                      block.timePoints[static_cast<std::size_t>(j - 1)];
    for (int i = 1; i <= n; ++i) {
      rates(i, j) = (l(j + 1, i) - l(j, i)) / dt;
      // The levels are bounded (maxLog2Level), so only a step far too small makes a rate this
      // large; the stages after would overflow on it and blame the values.
      if (!(std::fabs(rates(i, j)) <= maxRateMagnitude)) {
        return Status::badDataFile(tooSmallStepMessage(block, context, j, i, rates(i, j)));
      }
    }
  }

  std::vector<double> row(static_cast<std::size_t>(n));
  for (int j = 1; j <= rows; ++j) {
    for (int i = 1; i <= n; ++i) {
      row[static_cast<std::size_t>(i - 1)] = l(j, i);
    }
    context.log.logMatrixRow(row);
  }

  if (form == DecompositionForm::thin && !decomposeThin(l, rows, context, result)) {
    if (context.warnings != nullptr) {
      context.warnings->warn("the thin decomposition of a time course did not converge; it was "
                             "decomposed in full instead");
    }
    decomposeFull(l, rows, context, result);
    keepRowSpaceColumns(result.rightSingularVectors, result.nullSpaceDim);
  } else if (form == DecompositionForm::full) {
    decomposeFull(l, rows, context, result);
  }
  return Status::fromWrite(context.log.status());
}

}  // namespace kintrace
