#include "numeric/deferred_columns.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>

#include "numeric/recorded_steps.h"
#include "numeric/row_gather.h"
#include "numeric/row_sums.h"

namespace kintrace {

void DeferredColumns::reset(int rowCount, int constraintCount, int variableCount,
                            int recordedStepLimit, int historyStepLimit) {
  assert(recordedStepLimit >= 1 && constraintCount + 2 <= rowCount);
  rowCount_ = rowCount;
  stride_ = paddedColumnLength(rowCount);
  constraintCount_ = constraintCount;
  variableCount_ = variableCount;
  recordedStepLimit_ = recordedStepLimit;
  seen_.assign(static_cast<std::size_t>(variableCount) + 1, 0);
  unread_.assign(static_cast<std::size_t>(variableCount) + 1, 0);
  pivotRows_.clear();
  sources_.resize(static_cast<std::size_t>(recordedStepLimit) * static_cast<std::size_t>(stride_));
  multipliers_.resize(static_cast<std::size_t>(recordedStepLimit) *
                      (static_cast<std::size_t>(variableCount) + 1));
  magnitudes_.resize(static_cast<std::size_t>(variableCount) + 1);
  rowSources_.resize(static_cast<std::size_t>(recordedStepLimit));
  rowIsPivotRow_.resize(static_cast<std::size_t>(recordedStepLimit));
  retired_.reset(rowCount, constraintCount, variableCount, historyStepLimit);
}

void DeferredColumns::retire(int variable) {
  retired_.retire(variable);
  unread_[static_cast<std::size_t>(variable)] = 1;
  const std::size_t at = static_cast<std::size_t>(variable);
  objective_[at] = std::numeric_limits<double>::quiet_NaN();
  work_[at] = std::numeric_limits<double>::quiet_NaN();
}

double DeferredColumns::current(const Tableau& a, int variable, int position) const {
  double x = a.column(variable + 1)[position];
  const int count = static_cast<int>(pivotRows_.size());
  for (int step = seen_[static_cast<std::size_t>(variable)]; step < count; ++step) {
    const double multiplier = multipliersOf(step)[variable];
    if (multiplier == 0.0) continue;
    // As in the exchange step: the pivot row's entry becomes -0.0 - multiplier * piv.
    if (pivotRows_[static_cast<std::size_t>(step)] == position) x = -0.0;
    x = x - multiplier * source(step)[position];
  }
  return x;
}

void DeferredColumns::currentRow(const Tableau& a, int position, std::vector<double>& row) const {
  row.resize(static_cast<std::size_t>(variableCount_) + 1);
  currentRow(a, position, std::span<double>(row));
}

void DeferredColumns::currentRow(const Tableau& a, int position, std::span<double> row) const {
  const std::size_t size = static_cast<std::size_t>(variableCount_) + 1;
  assert(row.size() == size);
  double* const values = row.data();
  // The stale entries, one cache line each: those of the derived partners and the retired columns
  // are not worth the load.
  const unsigned char* const unread = unread_.data();
  assert(a.rowCount() == rowCount_);  // so that its columns are stride_ apart
  gatherRow(values, a.column(1) + position, static_cast<std::size_t>(stride_), unread,
            static_cast<int>(size));
  // Column by column the steps apply in order; a multiplier of 0 leaves the column alone, which
  // also covers the steps a column has already seen.
  const int count = static_cast<int>(pivotRows_.size());
  if (count > 0) {
    for (int step = 0; step < count; ++step) {
      const std::size_t at = static_cast<std::size_t>(step);
      rowSources_[at] = source(step)[position];
      rowIsPivotRow_[at] = pivotRows_[at] == position ? 1 : 0;
    }
    RecordedRowSteps steps;
    steps.multipliers = multipliers_.data();
    steps.multiplierStride = size;
    steps.sources = rowSources_.data();
    steps.pivotRows = rowIsPivotRow_.data();
    steps.count = count;
    applyExchangeStepsToRow(values, steps, static_cast<int>(size));
  }
  for (const int variable : retired_.variables()) values[variable] = 0.0;
}

void DeferredColumns::applyToColumns(std::span<const StepsTarget> targets) const {
  RecordedSteps steps;
  steps.sources = source(0);
  steps.sourceStride = static_cast<std::size_t>(stride_);
  steps.multipliers = multipliers_.data();
  steps.multiplierStride = static_cast<std::size_t>(variableCount_) + 1;
  steps.pivotRows = pivotRows_.data();
  steps.count = static_cast<int>(pivotRows_.size());
  // The steps run from position 0, where a column starts on a cache line, so that the vector
  // loads stay within lines; what they leave at position 0 is overwritten from objective_ before
  // anything reads the tableau's objective row.
  applyExchangeStepsToColumns(targets, steps, 0, constraintCount_ + 1);
}

void DeferredColumns::catchUp(Tableau& a, int variable) {
  int& seen = seen_[static_cast<std::size_t>(variable)];
  const int count = static_cast<int>(pivotRows_.size());
  if (seen == count) return;
  const StepsTarget target{a.column(variable + 1), static_cast<std::size_t>(variable), seen};
  applyToColumns(std::span<const StepsTarget>(&target, 1));
  for (int step = seen; step < count; ++step) multipliersOf(step)[variable] = 0.0;
  seen = count;
}

void DeferredColumns::recordStep(Tableau& a, int pivotRow, int kp,
                                 std::span<const double> multipliers, bool workRowTakesPart) {
  assert(multipliers.size() == static_cast<std::size_t>(variableCount_) + 1);
  const int step = static_cast<int>(pivotRows_.size());
  const double* const pivotColumn = a.column(kp + 1);
  retired_.recordStep(a, pivotColumn, pivotRow, workRowTakesPart);
  std::copy(pivotColumn, pivotColumn + rowCount_,
            sources_.begin() + static_cast<std::ptrdiff_t>(step) * stride_);
  if (multipliers.data() != multipliersOf(step)) {
    std::copy(multipliers.begin(), multipliers.end(), multipliersOf(step));
  }
  pivotRows_.push_back(pivotRow);
  if (step + 1 == recordedStepLimit_) {
    // The solver reads the objective and work rows from here until catchUpAll, so a full record
    // only brings the constraint rows up to date.
    applyRecord(a);
    clearRecord();
  }
}

void DeferredColumns::applyRecord(Tableau& a) const {
  const int count = static_cast<int>(pivotRows_.size());
  if (count == 0) return;
  // A column whose every unseen multiplier is 0 (a derived partner, a retired column, or a column
  // the steps all left alone) stays exactly as it is. The multipliers of the steps a column has
  // seen are 0 too, so one pass over the record finds the others: the sum of a column's
  // multipliers' magnitudes is 0 exactly when all of them are (a sum of non-negative numbers
  // never rounds to 0 unless they are all 0, and a NaN stays a NaN).
  const std::size_t size = static_cast<std::size_t>(variableCount_) + 1;
  double* const magnitudes = magnitudes_.data();
  std::fill(magnitudes, magnitudes + size, 0.0);
  for (int step = 0; step < count; ++step) {
    const double* const multipliers = multipliersOf(step);
    addMagnitudes(magnitudes, multipliers, static_cast<int>(size));
  }
  // Every column is written to the list and counted only when it is a target, without a branch:
  // which columns are targets follows no pattern a branch predictor could learn.
  const int variables = variableCount_;
  // The list keeps its largest length: shortening and growing it again on every record would
  // fill the entries between with zeros each time.
  if (targets_.size() < static_cast<std::size_t>(variables)) {
    targets_.resize(static_cast<std::size_t>(variables));
  }
  StepsTarget* const targets = targets_.data();
  std::size_t targetCount = 0;
  for (int variable = 1; variable <= variables; ++variable) {
    const std::size_t at = static_cast<std::size_t>(variable);
    targets[targetCount] = {a.column(variable + 1), at, seen_[at]};
    targetCount += ((magnitudes[at] != 0.0) & !retired_.holds(variable)) ? 1 : 0;
  }
  applyToColumns(std::span<const StepsTarget>(targets, targetCount));
}

void DeferredColumns::clearRecord() {
  pivotRows_.clear();
  std::fill(seen_.begin(), seen_.end(), 0);
}

void DeferredColumns::catchUpAll(Tableau& a) {
  applyRecord(a);
  writeHeldRows(a);
  clearRecord();
  retired_.catchUpAll(a);
}

void DeferredColumns::writeUpToDate(Tableau& copy) const {
  applyRecord(copy);
  writeHeldRows(copy);
  retired_.writeUpToDate(copy);
}

void DeferredColumns::loadHeldRows(const Tableau& a) {
  const std::size_t size = static_cast<std::size_t>(variableCount_) + 1;
  objective_.resize(size);
  work_.resize(size);
  for (std::size_t k = 0; k < size; ++k) takeHeldEntries(a, static_cast<int>(k));
}

void DeferredColumns::writeHeldEntries(Tableau& a, int variable) const {
  double* const column = a.column(variable + 1);
  column[0] = objective_[static_cast<std::size_t>(variable)];
  column[constraintCount_ + 1] = work_[static_cast<std::size_t>(variable)];
}

void DeferredColumns::takeHeldEntries(const Tableau& a, int variable) {
  const double* const column = a.column(variable + 1);
  objective_[static_cast<std::size_t>(variable)] = column[0];
  work_[static_cast<std::size_t>(variable)] = column[constraintCount_ + 1];
}

void DeferredColumns::writeHeldRows(Tableau& a) const {
  for (int variable = 1; variable <= variableCount_; ++variable) {
    if (!retired_.holds(variable)) writeHeldEntries(a, variable);
  }
}

void DeferredColumns::updateHeldRows(std::span<const double> multipliers, double objectiveSource,
                                     double workSource, bool workRowTakesPart) {
  const int size = variableCount_ + 1;
  applyExchangeStepToRow(objective_.data(), multipliers.data(), size, objectiveSource, false);
  if (workRowTakesPart) {
    applyExchangeStepToRow(work_.data(), multipliers.data(), size, workSource, false);
  }
}

}  // namespace kintrace
