#include "numeric/retired_columns.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace kintrace {

namespace {

// target[r] = target[r] - multiplier * source[r] for r in [begin, end), one rounded multiply and
// one rounded subtract per entry.
void subtractMultiple(double* __restrict__ target, const double* __restrict__ source,
                      double multiplier, int begin, int end) {
  for (int r = begin; r < end; ++r) target[r] = target[r] - multiplier * source[r];
}

}  // namespace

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

void RetiredColumns::applyHistory(double* column, int first) const {
  const int count = static_cast<int>(pivotRows_.size());
  for (int step = first; step < count; ++step) {
    const int pivotRow = pivotRows_[static_cast<std::size_t>(step)];
    const double multiplier = column[pivotRow];
    if (multiplier == 0.0) continue;
    const double* const pivotColumn = source(step);
    const int rowEnd = constraintCount_ + (workRowTookPart_[static_cast<std::size_t>(step)] ? 2 : 1);
    subtractMultiple(column, pivotColumn, multiplier, 0, pivotRow);
    subtractMultiple(column, pivotColumn, multiplier, pivotRow + 1, rowEnd);
    column[pivotRow] = -multiplier * pivotColumn[pivotRow];
  }
}

void RetiredColumns::catchUp(Tableau& a, int variable) {
  assert(holds(variable));
  int& seen = seen_[static_cast<std::size_t>(variable)];
  applyHistory(a.column(variable + 1), seen);
  seen = static_cast<int>(pivotRows_.size());
}

void RetiredColumns::catchUpAll(Tableau& a) {
  for (const int variable : variables_) {
    applyHistory(a.column(variable + 1), seen_[static_cast<std::size_t>(variable)]);
    seen_[static_cast<std::size_t>(variable)] = 0;
  }
  pivotRows_.clear();
  workRowTookPart_.clear();
}

void RetiredColumns::writeUpToDate(Tableau& copy) const {
  for (const int variable : variables_) {
    applyHistory(copy.column(variable + 1), seen_[static_cast<std::size_t>(variable)]);
  }
}

}  // namespace kintrace
