#pragma once

// Columns that no exchange step needs any more. Once an artificial variable has left the basis in
// phase 1 it never enters again, so its tableau column is never an entering candidate and its
// entries steer no later step, except where the ratio test's tie-break compares them. Such a
// column is parked: the exchange steps leave it alone and record what they did instead (the pivot
// row and the scaled pivot column of each step), and a parked column is brought up to date, by
// the very operations in the very order the steps would have applied to it, only when something
// reads it. Every entry therefore gets the same bits as when it is updated at every step; the
// steps only touch it later, all at once, while it sits in the first-level cache.

#include <span>
#include <vector>

#include "numeric/tableau.h"

namespace kintrace {

class ParkedColumns {
 public:
  // Exchange steps kept before every parked column is brought up to date and the record cleared:
  // enough to update a parked column many steps at a time, while the record of a 500-gene
  // programme (502 rows) stays at a quarter of a megabyte, inside the second-level cache.
  static constexpr int recordedStepLimit = 64;

  // Forgets every parked column and recorded step, for a tableau of `rowCount` rows and
  // `variableCount` variables (columns 2..variableCount + 1).
  void reset(int rowCount, int variableCount);

  // True when some column is parked (steps then need to be recorded).
  bool any() const { return !parkedVariables_.empty(); }
  bool isParked(int variable) const { return seen_[static_cast<std::size_t>(variable)] >= 0; }

  // Parks the column of `variable`, which holds its up-to-date entries now.
  void park(int variable);

  // Records the exchange step just made on `a` with pivot row `pivotRow` (0-based position in a
  // column) and variable kp's column as pivot column, over positions [0, rowEnd) of every column.
  // The step must have left the scaled pivot column with the pivot's reciprocal at `pivotRow`.
  // When the record is full, every parked column of `a` is brought up to date first.
  void recordStep(Tableau& a, int pivotRow, int rowEnd, int kp);

  // Brings the parked column of `variable` in `a` up to date.
  void catchUp(Tableau& a, int variable);

  // Brings every parked column of `a` up to date and clears the record; the columns stay parked.
  void catchUpAll(Tableau& a);

  // Writes the up-to-date entries of every parked column into `copy`, a copy of the solver's
  // tableau; the solver's own columns and the record are left as they are.
  void writeUpToDate(Tableau& copy) const;

  // Entries of the parked columns updated while catching up (outside the pivot row), summed since
  // reset: the updates the steps would have made on them.
  long long updatedEntryCount() const { return updatedEntryCount_; }
  // Calls of catchUp that found the column behind, since reset.
  int lateReadCount() const { return lateReadCount_; }

 private:
  struct Step {
    int pivotRow;
    int rowEnd;
  };
  const double* source(int step) const {
    return sources_.data() + static_cast<std::size_t>(step) * static_cast<std::size_t>(rowCount_);
  }
  // Applies the recorded steps to the columns, step by step and the columns of one step in one
  // rank-1 update, skipping for columns[c] the first first[c] steps (those it has seen). Returns
  // the entries updated outside the pivot rows.
  long long applySteps(std::span<double* const> columns, std::span<const int> first) const;
  // Applies every recorded step a parked column of `a` has not seen, block by block; changes
  // neither the record nor what the columns are counted to have seen. Returns the entries updated.
  long long bringAllUpToDate(Tableau& a) const;

  int rowCount_ = 0;
  std::vector<int> parkedVariables_;
  std::vector<int> seen_;  // per variable: recorded steps applied to its column; -1 when not parked
  std::vector<Step> steps_;
  std::vector<double> sources_;  // the scaled pivot column of each recorded step, rowCount_ each
  long long updatedEntryCount_ = 0;
  int lateReadCount_ = 0;
  // Scratch of applySteps, so that catching up allocates nothing once it has grown.
  mutable std::vector<double*> targets_;
  mutable std::vector<double> multipliers_;
};

}  // namespace kintrace
