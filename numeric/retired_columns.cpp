#include "numeric/retired_columns.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

#include "numeric/recorded_steps.h"

namespace kintrace {

void RetiredColumns::reset(int rowCount, int constraintCount, int variableCount,
                           int historyStepLimit) {
  assert(historyStepLimit >= 1 && constraintCount + 2 <= rowCount);
  rowCount_ = rowCount;
  stride_ = paddedColumnLength(rowCount);
  constraintCount_ = constraintCount;
  historyStepLimit_ = historyStepLimit;
  retired_.assign(static_cast<std::size_t>(variableCount) + 1, 0);
  variables_.clear();
  seen_.assign(static_cast<std::size_t>(variableCount) + 1, 0);
  pivotRows_.clear();
  workRowTookPart_.clear();
  // Room for the history of a usual solution (a few times m + n steps) at once, so that it
  // rarely moves: a growing vector copies what it holds and, for a moment, holds it twice. The
  // room is address space only until the history fills it.
  const std::size_t usualSteps = static_cast<std::size_t>(
      std::min(historyStepLimit, 8 * (constraintCount + variableCount) + 64));
  const std::size_t usualLength = usualSteps * static_cast<std::size_t>(stride_);
  if (sources_.capacity() < usualLength) sources_.reserve(usualLength);
}

int RetiredColumns::defaultHistoryStepLimit(int rowCount) {
  constexpr std::size_t historyBytes = std::size_t{32} << 20;
  const std::size_t columnBytes =
      static_cast<std::size_t>(paddedColumnLength(std::max(rowCount, 1))) * sizeof(double);
  return static_cast<int>(std::max<std::size_t>(historyBytes / columnBytes, 16));
}

void RetiredColumns::retire(int variable) {
  assert(!holds(variable));
  retired_[static_cast<std::size_t>(variable)] = 1;
  variables_.push_back(variable);
  seen_[static_cast<std::size_t>(variable)] = static_cast<int>(pivotRows_.size());
}

void RetiredColumns::recordStep(Tableau& a, const double* pivotColumn, int pivotRow,
                                bool workRowTakesPart) {
  if (variables_.empty()) return;
  const std::size_t step = pivotRows_.size();
  const std::size_t end = (step + 1) * static_cast<std::size_t>(stride_);
  if (sources_.size() < end) sources_.resize(end);
  std::copy(pivotColumn, pivotColumn + rowCount_,
            sources_.begin() + static_cast<std::ptrdiff_t>(step * static_cast<std::size_t>(stride_)));
  pivotRows_.push_back(pivotRow);
  workRowTookPart_.push_back(workRowTakesPart ? 1 : 0);
  if (static_cast<int>(pivotRows_.size()) >= historyStepLimit_) catchUpAll(a);
}

void RetiredColumns::applyHistory(double* column, int first, int end) const {
  // A few steps at a time, with the register-blocked kernel. Its multipliers are the column's own
  // pivot-row entries as the steps before leave them, which are worked out first, entry by entry,
  // by the same operations the kernel then applies to every row. The work row, which only some
  // steps cover, takes its steps after the kernel; no step has it as its pivot row.
  constexpr int stepsAtOnce = 16;
  std::array<double, stepsAtOnce> multipliers{};
  const int workRow = constraintCount_ + 1;
  for (int from = first; from < end; from += stepsAtOnce) {
    const int count = std::min(stepsAtOnce, end - from);
    for (int s = 0; s < count; ++s) {
      const int pivotRow = pivotRows_[static_cast<std::size_t>(from + s)];
      double x = column[pivotRow];
      for (int t = 0; t < s; ++t) {
        const double multiplier = multipliers[static_cast<std::size_t>(t)];
        if (multiplier == 0.0) continue;
        if (pivotRows_[static_cast<std::size_t>(from + t)] == pivotRow) x = -0.0;
        x = x - multiplier * source(from + t)[pivotRow];
      }
      multipliers[static_cast<std::size_t>(s)] = x;
    }
    RecordedSteps steps;
    steps.sources = source(from);
    steps.sourceStride = static_cast<std::size_t>(stride_);
    steps.multipliers = multipliers.data();
    steps.multiplierStride = 1;
    steps.pivotRows = pivotRows_.data() + from;
    steps.count = count;
    applyExchangeSteps(column, steps, 0, workRow);
    for (int s = 0; s < count; ++s) {
      const double multiplier = multipliers[static_cast<std::size_t>(s)];
      if (multiplier == 0.0 || workRowTookPart_[static_cast<std::size_t>(from + s)] == 0) continue;
      column[workRow] = column[workRow] - multiplier * source(from + s)[workRow];
    }
  }
}

void RetiredColumns::catchUp(Tableau& a, int variable) {
  assert(holds(variable));
  int& seen = seen_[static_cast<std::size_t>(variable)];
  const int count = static_cast<int>(pivotRows_.size());
  applyHistory(a.column(variable + 1), seen, count);
  seen = count;
}

void RetiredColumns::applyHistoryToAll(Tableau& a) const {
  // Step by step down each column would read the whole history once per column; a stretch of
  // steps that stays in the cache goes to every column in turn instead. Each column still takes
  // its steps in order.
  constexpr std::size_t cachedBytes = std::size_t{256} << 10;
  const int stretch = std::max(
      1, static_cast<int>(cachedBytes / (static_cast<std::size_t>(stride_) * sizeof(double))));
  const int count = static_cast<int>(pivotRows_.size());
  for (int first = 0; first < count; first += stretch) {
    const int end = std::min(count, first + stretch);
    for (const int variable : variables_) {
      const int seen = seen_[static_cast<std::size_t>(variable)];
      if (seen < end) applyHistory(a.column(variable + 1), std::max(seen, first), end);
    }
  }
}

void RetiredColumns::catchUpAll(Tableau& a) {
  applyHistoryToAll(a);
  for (const int variable : variables_) seen_[static_cast<std::size_t>(variable)] = 0;
  pivotRows_.clear();
  workRowTookPart_.clear();
}

void RetiredColumns::writeUpToDate(Tableau& copy) const { applyHistoryToAll(copy); }

}  // namespace kintrace
