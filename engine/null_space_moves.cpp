// The move of each dataset network after a pass: J_k += Y_k V_k^T.
#include "engine/null_space_moves.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/parallel_for.h"

namespace kintrace {

namespace {

// Column j of one network: the N sums are built side by side, term t added to each in turn, so
// the inner loop runs down column t of the coefficients (contiguous) with one V entry. Each sum
// still adds its terms in increasing t from 0.0.
void addMoveToColumn(const Matrix& coefficients, const Matrix& v, int j, std::vector<double>& sums,
                     Matrix& network) {
  const std::size_t n = static_cast<std::size_t>(network.rows());
  std::fill(sums.begin(), sums.end(), 0.0);
  double* const sum = sums.data();
  for (std::size_t t = 0; t < n; ++t) {
    const double vjt = v(j, static_cast<int>(t) + 1);
    const double* const column = coefficients.data() + t * n;
    for (std::size_t i = 0; i < n; ++i) {
      sum[i] += column[i] * vjt;
    }
  }
  double* const target = network.data() + static_cast<std::size_t>(j - 1) * n;
  for (std::size_t i = 0; i < n; ++i) {
    target[i] += sum[i];
  }
}

}  // namespace

void addNullSpaceMoves(std::span<Matrix> networks, std::span<const Matrix> coefficients,
                       std::span<const Matrix> rightSingularVectors, int threadCount) {
  if (networks.empty()) return;
  const int n = networks.front().rows();
  const int datasets = static_cast<int>(networks.size());
  const int items = datasets * n;  // one item per (dataset, column)
  const int workers = workerCountFor(threadCount, items);
  std::vector<WorkerSlot<std::vector<double>>> scratch(static_cast<std::size_t>(workers));
  for (auto& slot : scratch) slot.value.assign(static_cast<std::size_t>(n), 0.0);
  parallelFor(items, workers, [&](int worker, int item) {
    const std::size_t k = static_cast<std::size_t>(item / n);
    addMoveToColumn(coefficients[k], rightSingularVectors[k], item % n + 1,
                    scratch[static_cast<std::size_t>(worker)].value, networks[k]);
  });
}

}  // namespace kintrace
