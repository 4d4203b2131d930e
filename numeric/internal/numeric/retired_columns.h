#pragma once

// Columns of artificial variables that have left the basis.
//
// Once an artificial variable leaves, the solver never chooses its column again: it is no
// candidate for the entering column, so neither its objective entry nor its pivot-row entry is
// read to decide a step. Only the ratio test's lexicographic tie-break (which compares every
// column) and a caller that wants the whole final tableau read its entries. The exchange steps
// therefore pass such a column by and keep a history of themselves instead: the pivot row, the
// scaled pivot column, and whether the work row took part. When an entry of a retired column is
// read, the whole column is brought up to date from the history, step by step, by exactly the
// operations the plain layout's exchange step applies to a column: the multiplier is the column's
// own pivot-row entry at that step; a multiplier of 0 leaves the column alone; otherwise every
// other entry x of the step's rows becomes x - multiplier * source and the pivot-row entry
// becomes -multiplier * piv.
//
// Positions are 0-based places in a tableau column as in deferred_columns.h: 0 the objective row,
// 1..m the constraints, m + 1 the work row.

#include <span>
#include <vector>

#include "numeric/aligned_vector.h"
#include "numeric/tableau.h"

namespace kintrace {

class RetiredColumns {
 public:
  // Forgets every retired column and the history, for a tableau of `rowCount` rows,
  // `constraintCount` constraints and `variableCount` variables. The history keeps at most
  // `historyStepLimit` (>= 1) steps; when it is full, every retired column is brought up to date
  // and the history starts again, so a long solution costs no more memory than that.
  void reset(int rowCount, int constraintCount, int variableCount, int historyStepLimit);

  // The history limit that keeps the history of a tableau of `rowCount` rows within 32 MiB.
  static int defaultHistoryStepLimit(int rowCount);

  bool holds(int variable) const { return retired_[static_cast<std::size_t>(variable)] != 0; }
  std::span<const int> variables() const { return variables_; }

  // Retires `variable`, whose tableau column holds all its entries up to date (positions 0 to
  // m + 1) as the steps so far leave them. The steps from here on pass it by.
  void retire(int variable);

  // Keeps the exchange step just made, whose scaled pivot column (with the pivot's reciprocal at
  // `pivotRow`, 1..m) is `pivotColumn`, while some column is retired. When the history reaches its
  // limit, every retired column of `a` is brought up to date and the history cleared.
  void recordStep(Tableau& a, const double* pivotColumn, int pivotRow, bool workRowTakesPart);

  // Brings the tableau column of the retired `variable` up to date, all its positions.
  void catchUp(Tableau& a, int variable);

  // Brings every retired column of `a` up to date and clears the history.
  void catchUpAll(Tableau& a);

  // Writes the up-to-date entries of every retired column into `copy`, a copy of the solver's
  // tableau; the solver's own tableau and the history are left as they are.
  void writeUpToDate(Tableau& copy) const;

 private:
  const double* source(int step) const {
    return sources_.data() + static_cast<std::size_t>(step) * static_cast<std::size_t>(stride_);
  }
  // Applies history steps [first, end) to `column`.
  void applyHistory(double* column, int first, int end) const;
  // Applies to every retired column of `a` the history steps it has not seen.
  void applyHistoryToAll(Tableau& a) const;

  int rowCount_ = 0;
  int stride_ = 0;
  int constraintCount_ = 0;
  int historyStepLimit_ = 1;
  std::vector<char> retired_;  // per variable
  std::vector<int> variables_;  // the retired variables, in the order they retired
  std::vector<int> seen_;  // per variable: history steps applied to its column
  std::vector<int> pivotRows_;  // per history step
  std::vector<char> workRowTookPart_;  // per history step
  AlignedDoubles sources_;  // the scaled pivot column of each history step, stride_ each
};

}  // namespace kintrace
