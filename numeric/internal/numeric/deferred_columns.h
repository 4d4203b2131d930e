#pragma once

// Exchange steps applied to the constraint rows of the tableau a few steps at a time.
//
// An exchange step changes every entry of the tableau, but the next step reads only a few of
// them: the objective row (or the work row) to choose the entering column, the entering column and
// the constants for the ratio test, and the pivot row for the multipliers. The solver therefore
// keeps up to date at every step only the constants column, the entering column, and the
// objective and work rows, which it holds here row by row (contiguous, where the tableau would
// scatter them over a cache line per column): the held rows. It records each step instead: its
// pivot row, its scaled pivot column and the multiplier of every column (the column's pivot-row entry; 0 where the step leaves the column
// alone). The constraint rows of the other columns are brought up to date later, several recorded
// steps at a time, by the very operations in the very order the steps would have applied to
// them, so every entry gets the same bits; the steps only touch it later, all at once, while it
// sits in a register. Any single entry can also be read as it stands now, from its stale value and
// the record.
//
// Positions below are 0-based places in a tableau column: 0 is the objective row, 1..m the
// constraints, m + 1 the work row. Variables are numbered as in the tableau's columns minus one:
// variable k sits in column k + 1; variable 0, the constants, is never deferred.

#include <span>
#include <vector>

#include "numeric/aligned_vector.h"
#include "numeric/recorded_steps.h"
#include "numeric/retired_columns.h"
#include "numeric/simplx.h"
#include "numeric/tableau.h"

namespace kintrace {

class DeferredColumns {
 public:
  // Forgets every recorded step and retired column, for a tableau of `rowCount` rows,
  // `constraintCount` constraints and `variableCount` variables, keeping at most
  // `recordedStepLimit` (>= 1) steps and a history of at most `historyStepLimit` (>= 1) steps for
  // the retired columns (see retired_columns.h).
  void reset(int rowCount, int constraintCount, int variableCount, int recordedStepLimit,
             int historyStepLimit);

  // Retires `variable`, an artificial variable's column that has just been the pivot column (so
  // every entry of it, the objective and work entries included, is up to date in the tableau):
  // from here on the steps pass it by, its objective and work entries here read NaN (which a
  // search for the largest entry passes by), and currentRow reads it as 0. Bring it up to date
  // with catchUpRetired before reading it.
  void retire(int variable);
  bool isRetired(int variable) const { return retired_.holds(variable); }
  void catchUpRetired(Tableau& a, int variable) { retired_.catchUp(a, variable); }

  // Copies the objective and work rows (positions 0 and m + 1) of `a` here; from then on these
  // copies are the up-to-date ones, and `a` holds them again after catchUpAll.
  void loadHeldRows(const Tableau& a);

  // The objective and work rows, variables 0..n (variable 0's entries are the tableau's own).
  std::span<const double> objectiveRow() const { return objective_; }
  std::span<const double> workRow() const { return work_; }

  // Writes the objective and work entries of `variable` into its tableau column, or takes them
  // from there (after the solver changed the column itself).
  void writeHeldEntries(Tableau& a, int variable) const;
  void takeHeldEntries(const Tableau& a, int variable);

  // The exchange step on the objective row, and on the work row when `workRowTakesPart`: for
  // every variable whose multiplier is not 0, entry - multiplier * (the scaled pivot column's
  // entry in that row). `multipliers` has n + 1 values.
  void updateHeldRows(std::span<const double> multipliers, double objectiveSource,
                      double workSource, bool workRowTakesPart);

  // True when some step is recorded that column `variable` has not seen.
  bool behind(int variable) const {
    return seen_[static_cast<std::size_t>(variable)] < static_cast<int>(pivotRows_.size());
  }

  // The entry at `position` (1..m) of the column of `variable` as the steps would have left it.
  double current(const Tableau& a, int variable, int position) const;

  // The entries at `position` (1..m) of every column (variables 0..n) as the steps would have left
  // them, into `row` (resized to n + 1). The entries of columns marked derived are of no use (what
  // `row` held, or their stale entry), and retired columns read 0.
  void currentRow(const Tableau& a, int position, std::vector<double>& row) const;
  // The same into `row`, which must have n + 1 values; it may be nextStepMultipliers().
  void currentRow(const Tableau& a, int position, std::span<double> row) const;

  // Where recordStep keeps the multipliers of the next step: a caller that builds them here spares
  // recordStep a copy. Valid until the next recordStep, catchUpAll or reset.
  std::span<double> nextStepMultipliers() {
    return {multipliersOf(static_cast<int>(pivotRows_.size())),
            static_cast<std::size_t>(variableCount_) + 1};
  }

  // Brings the constraint rows of the column of `variable` up to date.
  void catchUp(Tableau& a, int variable);

  // Tells the record that the constraint rows of `variable` follow another column (a derived
  // partner): currentRow leaves its entry alone, until markUpToDate.
  void markDerived(int variable) { unread_[static_cast<std::size_t>(variable)] = 1; }

  // Tells the record that the constraint rows of `variable` have just been written whole, up to
  // date (a partner split from its pair). Every recorded multiplier of it must be 0.
  void markUpToDate(int variable) {
    seen_[static_cast<std::size_t>(variable)] = static_cast<int>(pivotRows_.size());
    unread_[static_cast<std::size_t>(variable)] = 0;
  }

  // Records the exchange step just made on `a` with pivot row `pivotRow` (1..m) and the column of
  // `kp` as its scaled pivot column (the pivot's reciprocal at `pivotRow`), and `multipliers`
  // (n + 1 values: for every variable the pivot-row entry the step subtracted with, 0 for the
  // columns it left alone or keeps up to date itself, and for every retired column).
  // `workRowTakesPart` tells whether the step covered the work row. When the record is full, the
  // constraint rows of every column of `a` but the retired ones are brought up to date and the
  // record cleared (the objective and work rows of `a` stay as they are until catchUpAll).
  void recordStep(Tableau& a, int pivotRow, int kp, std::span<const double> multipliers,
                  bool workRowTakesPart);

  // Brings every column of `a` up to date, the retired ones included, writes the objective and
  // work rows back into it, and clears the record.
  void catchUpAll(Tableau& a);

  // Writes the up-to-date entries of every column, the retired ones included, into `copy`, a copy
  // of the solver's tableau; the solver's own tableau and the record are left as they are.
  void writeUpToDate(Tableau& copy) const;

 private:
  const double* source(int step) const {
    return sources_.data() + static_cast<std::size_t>(step) * static_cast<std::size_t>(stride_);
  }
  const double* multipliersOf(int step) const {
    return multipliers_.data() +
           static_cast<std::size_t>(step) * static_cast<std::size_t>(variableCount_ + 1);
  }
  double* multipliersOf(int step) {
    return multipliers_.data() +
           static_cast<std::size_t>(step) * static_cast<std::size_t>(variableCount_ + 1);
  }
  // Applies to each target's column the recorded steps from its first unseen one on; the
  // constraint positions get the steps' bits, the objective position a value of no use (the
  // up-to-date one is held here).
  void applyToColumns(std::span<const StepsTarget> targets) const;
  // Writes the objective and work rows into the columns of variables 1..n of `a`, retired ones
  // excepted.
  void writeHeldRows(Tableau& a) const;
  // Applies every recorded step each column of `a` but the retired ones has not seen; changes
  // neither the record nor what the columns are counted to have seen.
  void applyRecord(Tableau& a) const;
  // Forgets every recorded step; every column counts as up to date.
  void clearRecord();

  int rowCount_ = 0;
  int stride_ = 0;  // of the scaled pivot columns, padded as the tableau's columns
  int constraintCount_ = 0;
  int variableCount_ = 0;
  int recordedStepLimit_ = defaultRecordedStepLimit;
  std::vector<int> seen_;  // per variable: recorded steps applied to its column
  // Per variable: its entries are not read by currentRow (marked derived, or retired).
  std::vector<unsigned char> unread_;
  std::vector<int> pivotRows_;  // per recorded step
  AlignedDoubles sources_;  // the scaled pivot column of each recorded step, stride_ each
  // The multipliers of each recorded step, variableCount_ + 1 each. A column's multipliers of the
  // steps it has seen are 0, so that reading a whole row needs no per-column bookkeeping.
  std::vector<double> multipliers_;
  AlignedDoubles objective_;  // position 0 of every column, variables 0..n
  AlignedDoubles work_;  // position m + 1 of every column
  RetiredColumns retired_;
  // Scratch of applyRecord: the columns to bring up to date, and per variable the sum of its
  // recorded multipliers' magnitudes.
  mutable std::vector<StepsTarget> targets_;
  mutable std::vector<double> magnitudes_;
  // Scratch of currentRow: each recorded step's source entry in the row read, and whether the row
  // is the step's pivot row.
  mutable std::vector<double> rowSources_;
  mutable std::vector<unsigned char> rowIsPivotRow_;
};

}  // namespace kintrace
