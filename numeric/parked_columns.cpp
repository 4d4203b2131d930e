/*
 * Lets the columns of parked variables skip pivot steps and take them later. recordStep stores a
 * copy of the pivot column with its pivot row and row count, and seen_ holds the index of the
 * first step a parked column has not taken. catchUp replays the steps from there on one column,
 * while catchUpAll does so for the parked columns in blocks and then empties the record.
 */
#include "numeric/parked_columns.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "numeric/rank_one_update.h"

namespace kintrace {

namespace {

// Parked columns brought up to date together: each recorded step then serves this many columns
// while they sit in the first-level cache (16 columns of a 250-gene programme take 32 kB).
constexpr std::size_t catchUpBlock = 16;

}  // namespace

void ParkedColumns::reset(int rowCount, int variableCount) {
  rowCount_ = rowCount;
  parkedVariables_.clear();
  // The extra slot lets a variable number from 0 to variableCount be the index; -1 stands for a
  // variable that has not been parked.
  seen_.assign(static_cast<std::size_t>(variableCount) + 1, -1);
  steps_.clear();
  updatedEntryCount_ = 0;
  lateReadCount_ = 0;
}

void ParkedColumns::park(int variable) {
  seen_[static_cast<std::size_t>(variable)] = static_cast<int>(steps_.size());
  parkedVariables_.push_back(variable);
}

void ParkedColumns::recordStep(Tableau& a, int pivotRow, int rowEnd, int kp) {
  // A full record is worked off first, so the new step gets index 0, which is also what seen_ then
  // holds for the parked columns.
  if (static_cast<int>(steps_.size()) == recordedStepLimit) catchUpAll(a);
  const std::size_t offset = steps_.size() * static_cast<std::size_t>(rowCount_);
  sources_.resize(offset + static_cast<std::size_t>(rowCount_));
  const double* const pivotColumn = a.column(kp + 1);
  std::copy(pivotColumn, pivotColumn + rowEnd,
            sources_.begin() + static_cast<std::ptrdiff_t>(offset));
  steps_.push_back({pivotRow, rowEnd});
}

long long ParkedColumns::applySteps(std::span<double* const> columns,
                                    std::span<const int> first) const {
  const int count = static_cast<int>(steps_.size());
  // Replay starts at the earliest step some column still lacks: with first values 4, 2 and 7 that
  // is step 2, and the other columns join at their own step.
  int start = count;
  for (int f : first) start = std::min(start, f);
  long long updated = 0;
  for (int step = start; step < count; ++step) {
    const Step& s = steps_[static_cast<std::size_t>(step)];
    const double* const pivotColumn = source(step);
    // As in the exchange step: a column whose pivot-row entry is exactly 0 is left as it is; the
    // others get -multiplier * piv in the pivot row (as -0.0 - multiplier * piv, see
    // pivotTableauPaired) and the rank-1 update elsewhere.
    targets_.clear();
    multipliers_.clear();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (first[c] > step) continue;
      double* const column = columns[c];
      const double multiplier = column[s.pivotRow];
      if (multiplier == 0.0) continue;
      targets_.push_back(column);
      multipliers_.push_back(multiplier);
      // The multiplier is saved before this store wipes it out; with multiplier 3 and a pivot
      // entry of 0.5 the kernel leaves -1.5 here.
      column[s.pivotRow] = -0.0;
    }
    const int targetCount = static_cast<int>(targets_.size());
    rankOneUpdate(targets_.data(), multipliers_.data(), targetCount, pivotColumn, s.rowEnd);
    updated += static_cast<long long>(targetCount) * (s.rowEnd - 1);
  }
  return updated;
}

void ParkedColumns::catchUp(Tableau& a, int variable) {
  int& seen = seen_[static_cast<std::size_t>(variable)];
  if (seen == static_cast<int>(steps_.size())) return;
  ++lateReadCount_;
  double* const column = a.column(variable + 1);
  updatedEntryCount_ +=
      applySteps(std::span<double* const>(&column, 1), std::span<const int>(&seen, 1));
  seen = static_cast<int>(steps_.size());
}

// Leaves seen_ and steps_ as they are, so a copy of the tableau can be completed while the
// original keeps lagging.
long long ParkedColumns::bringAllUpToDate(Tableau& a) const {
  std::array<double*, catchUpBlock> columns{};
  std::array<int, catchUpBlock> first{};
  long long updated = 0;
  for (std::size_t begin = 0; begin < parkedVariables_.size(); begin += catchUpBlock) {
    const std::size_t size = std::min(catchUpBlock, parkedVariables_.size() - begin);
    for (std::size_t c = 0; c < size; ++c) {
      const int variable = parkedVariables_[begin + c];
      columns[c] = a.column(variable + 1);
      first[c] = seen_[static_cast<std::size_t>(variable)];
    }
    updated += applySteps(std::span<double* const>(columns.data(), size),
                          std::span<const int>(first.data(), size));
  }
  return updated;
}

void ParkedColumns::catchUpAll(Tableau& a) {
  updatedEntryCount_ += bringAllUpToDate(a);
  // Emptying the record and zeroing seen_ belong together, since old indices would point past the
  // new list.
  steps_.clear();
  for (int variable : parkedVariables_) seen_[static_cast<std::size_t>(variable)] = 0;
}

void ParkedColumns::writeUpToDate(Tableau& copy) const { bringAllUpToDate(copy); }

}  // namespace kintrace
