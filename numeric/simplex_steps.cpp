#include "numeric/simplex_steps.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "numeric/column_pairs.h"
#include "numeric/pair_multipliers.h"
#include "numeric/recorded_steps.h"
#include "numeric/row_maximum.h"
#include "numeric/smallest_ratio.h"

namespace kintrace {

namespace {

// target[r] = target[r] - multiplier * source[r] for r in [begin, end). Each element is one
// rounded multiply and one rounded subtract, whatever the vector width the compiler picks.
inline void subtractMultiple(double* __restrict__ target, const double* __restrict__ source,
                             double multiplier, int begin, int end) {
  for (int r = begin; r < end; ++r) target[r] = target[r] - multiplier * source[r];
}

// The same update for two target columns sharing one source column.
inline void subtractMultiples(double* __restrict__ first, double* __restrict__ second,
                              const double* __restrict__ source, double firstMultiplier,
                              double secondMultiplier, int begin, int end) {
  for (int r = begin; r < end; ++r) {
    const double s = source[r];
    first[r] = first[r] - firstMultiplier * s;
    second[r] = second[r] - secondMultiplier * s;
  }
}

inline void scale(double* __restrict__ values, double factor, int begin, int end) {
  for (int r = begin; r < end; ++r) values[r] = values[r] * factor;
}

// The two choices read entries through `entry(tableauRow, variable)`, so that the paired layout
// can hand them the plain layout's values.
template <typename Entry>
void pickEnteringColumnBy(Entry entry, int tableauRow, std::span<const int> candidates,
                          bool byMagnitude, int& kp, double& bmax) {
  if (candidates.empty()) {
    bmax = 0.0;
    return;
  }
  kp = candidates[0];
  bmax = entry(tableauRow, kp);
  for (std::size_t index = 1; index < candidates.size(); ++index) {
    const int k = candidates[index];
    const double value = entry(tableauRow, k);
    const double test = byMagnitude ? std::fabs(value) - std::fabs(bmax) : value - bmax;
    if (test > 0.0) {
      bmax = value;
      kp = k;
    }
  }
}

// Column kp must hold its own entries (a pivot column is never derived). `rows` (a range) lists
// the constraints i (in increasing order) whose pivot-column entry is below -pivotTolerance, and
// `ratio(i)` gives -a(i + 1, 1) / a(i + 1, kp + 1), computed as written.
template <typename Entry, typename Ratio, typename Rows>
int pickPivotRowBy(Entry entry, Ratio ratio, Rows rows, const Tableau& a, int n, int kp) {
  // Entry i of this 0-based array is tableau row i + 1, i.e. constraint i.
  const double* const pivotColumn = a.column(kp + 1);
  int ip = 0;
  double q1 = 0.0;
  for (int i : rows) {
    const double q = ratio(i);
    if (ip == 0 || q < q1) {
      ip = i;
      q1 = q;
    } else if (q == q1) {
      // Degenerate tie: compare the ratios of the two rows column by column; the first column
      // where they differ decides, the smaller ratio wins, a full tie keeps the earlier row.
      for (int k = 1; k <= n; ++k) {
        const double qp = -entry(ip + 1, k) / pivotColumn[ip];
        const double q0 = -entry(i + 1, k) / pivotColumn[i];
        if (q0 != qp) {
          if (q0 < qp) ip = i;
          break;
        }
      }
    }
  }
  return ip;
}

// The constraints i in [1, m] for which `holds(i)`, in increasing order, written to `rows`
// without a branch per constraint.
template <typename Condition>
std::span<const int> rowsWhere(int m, Condition holds, std::vector<int>& rows) {
  rows.resize(static_cast<std::size_t>(m) + 1);
  std::size_t count = 0;
  for (int i = 1; i <= m; ++i) {
    rows[count] = i;
    count += holds(i) ? 1 : 0;
  }
  return std::span<const int>(rows.data(), count);
}

// The constraints whose entry in `pivotColumn` (0-based, constraint i at i) is below
// -pivotTolerance.
std::span<const int> limitingRows(const double* pivotColumn, int m, std::vector<int>& rows) {
  return rowsWhere(m, [pivotColumn](int i) { return pivotColumn[i] < -pivotTolerance; }, rows);
}

}  // namespace

void pickEnteringColumn(const Tableau& a, int tableauRow, std::span<const int> candidates,
                        bool byMagnitude, int& kp, double& bmax) {
  pickEnteringColumnBy([&](int row, int k) { return a.at(row, k + 1); }, tableauRow, candidates,
                       byMagnitude, kp, bmax);
}

void pickEnteringColumn(std::span<const double> row, std::span<const int> candidates,
                        bool byMagnitude, int& kp, double& bmax) {
  pickEnteringColumnBy([&](int, int k) { return row[static_cast<std::size_t>(k)]; }, 0, candidates,
                       byMagnitude, kp, bmax);
}

void pickEnteringColumnInHeldRow(std::span<const double> row, std::span<const int> candidates,
                                 int& kp, double& bmax) {
  if (candidates.empty()) {
    bmax = 0.0;
    return;
  }
  const std::size_t first = static_cast<std::size_t>(candidates[0]);
  if (std::isnan(row[first])) {
    kp = candidates[0];
    bmax = row[first];
    return;
  }
  // The first candidate is a number, so the search finds one.
  const int k = 1 + firstLargestEntry(row.data() + 1, static_cast<int>(row.size()) - 1);
  kp = k;
  bmax = row[static_cast<std::size_t>(k)];
}

void pickEnteringColumn(std::span<const double> row, std::span<const char> roles,
                        std::span<const int> candidates, bool byMagnitude, int& kp,
                        double& bmax) {
  auto entry = [&](int, int k) {
    const std::size_t index = static_cast<std::size_t>(k);
    return roles[index] == derivedColumn ? partnerEntry(row[index - 1]) : row[index];
  };
  pickEnteringColumnBy(entry, 0, candidates, byMagnitude, kp, bmax);
}

int pickPivotRow(const Tableau& a, int m, int n, int kp) {
  const double* const pivotColumn = a.column(kp + 1);
  const double* const constants = a.column(1);
  std::vector<int> rows;
  return pickPivotRowBy([&](int row, int k) { return a.at(row, k + 1); },
                        [&](int i) { return -constants[i] / pivotColumn[i]; },
                        limitingRows(pivotColumn, m, rows), a, n, kp);
}

int pickPivotRow(Tableau& a, int m, int n, int kp, std::span<const char> roles,
                 DeferredColumns& deferred, PivotScratch& scratch, int& lateReads,
                 int& retiredReads) {
  auto entry = [&](int row, int k) {
    if (deferred.isRetired(k)) {
      deferred.catchUpRetired(a, k);
      ++retiredReads;
      return a.at(row, k + 1);
    }
    const bool derived = roles[static_cast<std::size_t>(k)] == derivedColumn;
    const int column = derived ? k - 1 : k;
    if (deferred.behind(column)) ++lateReads;
    const double value = deferred.current(a, column, row - 1);
    return derived ? partnerEntry(value) : value;
  };
  const double* const pivotColumn = a.column(kp + 1);
  const double* const constants = a.column(1);
  std::vector<double>& ratios = scratch.ratios;
  ratios.resize(static_cast<std::size_t>(m) + 1);
  const SmallestRatio smallest =
      smallestRatio(constants, pivotColumn, m, pivotTolerance, ratios.data());
  if (!smallest.anyLimiting) return 0;
  const auto ratio = [&ratios](int i) { return ratios[static_cast<std::size_t>(i)]; };
  // A NaN ratio never compares, so the order of the constraints decides what it does: then every
  // limiting constraint goes through the rule one by one. Without NaNs, the constraint chosen one
  // by one is the first of the smallest ratio or one tied with it, and ties of a larger ratio are
  // all displaced: only the constraints of the smallest ratio need go through the rule, in the
  // same order. (The rows of a larger tie are not compared column by column, which changes
  // nothing but the count of entries read.)
  const std::span<const int> rows =
      smallest.anyNaN
          ? limitingRows(pivotColumn, m, scratch.limitingRows)
          : rowsWhere(m, [&](int i) { return ratio(i) == smallest.value; }, scratch.limitingRows);
  return pickPivotRowBy(entry, ratio, rows, a, n, kp);
}

long long pivotTableau(Tableau& a, int lastRow, int n, int ip, int kp) {
  // 0-based positions within a column: rows [0, rowEnd) take part, pivotRow is the pivot's.
  const int rowEnd = lastRow + 1;
  const int pivotRow = ip;
  double* const pivotColumn = a.column(kp + 1);
  const double piv = 1.0 / pivotColumn[pivotRow];

  scale(pivotColumn, piv, 0, pivotRow);
  scale(pivotColumn, piv, pivotRow + 1, rowEnd);

  // Rank-1 update down contiguous columns, two columns per pass so that each pivot-column value
  // loaded serves both. A column whose pivot-row entry is exactly 0 would only subtract zeros, so
  // it is skipped. `waiting` holds a column not yet updated until a partner turns up.
  double* waiting = nullptr;
  double waitingMultiplier = 0.0;
  long long updatedColumns = 0;
  for (int q = 1; q <= n + 1; ++q) {
    if (q == kp + 1) continue;
    double* const column = a.column(q);
    const double multiplier = column[pivotRow];
    if (multiplier == 0.0) continue;
    ++updatedColumns;
    if (waiting == nullptr) {
      waiting = column;
      waitingMultiplier = multiplier;
      continue;
    }
    subtractMultiples(waiting, column, pivotColumn, waitingMultiplier, multiplier, 0, pivotRow);
    subtractMultiples(waiting, column, pivotColumn, waitingMultiplier, multiplier, pivotRow + 1,
                      rowEnd);
    waiting[pivotRow] = -waitingMultiplier * piv;
    column[pivotRow] = -multiplier * piv;
    waiting = nullptr;
  }
  if (waiting != nullptr) {
    subtractMultiple(waiting, pivotColumn, waitingMultiplier, 0, pivotRow);
    subtractMultiple(waiting, pivotColumn, waitingMultiplier, pivotRow + 1, rowEnd);
    waiting[pivotRow] = -waitingMultiplier * piv;
  }
  pivotColumn[pivotRow] = piv;
  return updatedColumns * (rowEnd - 1);
}

void pivotTableauDeferred(Tableau& a, int m, int lastRow, int ip, int kp, std::span<char> roles,
                          DeferredColumns& deferred, PivotScratch& scratch) {
  // 0-based positions within a column: rows [0, rowEnd) take part, pivotRow is the pivot's, and
  // the work row m + 2 sits at position m + 1.
  const int rowEnd = lastRow + 1;
  const int pivotRow = ip;
  const bool workRowTakesPart = rowEnd > m + 1;
  double* const pivotColumn = a.column(kp + 1);
  const double piv = 1.0 / pivotColumn[pivotRow];

  scale(pivotColumn, piv, 0, pivotRow);
  scale(pivotColumn, piv, pivotRow + 1, rowEnd);
  pivotColumn[pivotRow] = piv;

  // Every column's multiplier is its pivot-row entry as the steps so far leave it. The record
  // gets 0 for what the step does not subtract with in the constraint rows: the pivot column, the
  // derived partners (their constraint entries follow the stored column), the columns whose
  // entry is exactly 0, which the plain layout leaves alone, and the retired columns, which
  // currentRow reads as 0 and which catch up from their own history. The objective and work rows
  // take every other column's own multiplier, the partner's being the negated stored one.
  const std::span<double> multipliers = deferred.nextStepMultipliers();
  deferred.currentRow(a, pivotRow, multipliers);

  // The constants, which the ratio test reads whole at every step. One pass down the whole
  // column, the pivot row included: there the pivot column holds piv and the target -0.0, so the
  // update writes -0.0 - multiplier * piv, which has exactly the bits of -multiplier * piv
  // (negation is exact, and -0.0 - y is -y for every y but a NaN, zeros of either sign included;
  // a NaN sends the programme to the plain layout anyway). The deferred columns get their
  // pivot-row entries the same way. A one-step record makes exactly that: with a multiplier that
  // is not 0 it first puts -0.0 into the pivot row, then gives every entry one rounded multiply
  // and subtract; with 0 it leaves the column alone.
  const RecordedSteps constantsStep{.sources = pivotColumn,
                                    .multipliers = multipliers.data(),
                                    .pivotRows = &pivotRow,
                                    .count = 1};
  applyExchangeSteps(a.column(1), constantsStep, 0, rowEnd);
  multipliers[0] = 0.0;
  multipliers[static_cast<std::size_t>(kp)] = 0.0;

  // Pairs. A pair whose stored pivot-row entry would underflow to +0.0 would leave -0.0 in the
  // partner, which the pair cannot derive: from here on the partner keeps its own column, written
  // from the stored one as it stands before this step, and is updated as one (its multiplier,
  // -multiplier, is not zero). Otherwise the partner's objective and work entries take the
  // negated stored multiplier (0 where the stored one is 0), and its constraint entries follow
  // the stored column.
  std::vector<double>& rowMultipliers = scratch.rowMultipliers;
  rowMultipliers.resize(multipliers.size());
  rowMultipliers[0] = 0.0;
  std::vector<int>& splits = scratch.splits;
  splits.clear();
  pairMultipliers(multipliers, rowMultipliers, roles, piv, splits);
  for (const int k : splits) {
    const std::size_t index = static_cast<std::size_t>(k);
    deferred.catchUp(a, k);
    splitColumnPair(a, m, roles, k);
    deferred.markUpToDate(k + 1);
    multipliers[index + 1] = a.column(k + 2)[pivotRow];
    rowMultipliers[index + 1] = multipliers[index + 1];
  }
  deferred.updateHeldRows(rowMultipliers, pivotColumn[0], pivotColumn[m + 1], workRowTakesPart);
  deferred.takeHeldEntries(a, kp);
  deferred.recordStep(a, pivotRow, kp, multipliers, workRowTakesPart);
}

}  // namespace kintrace
