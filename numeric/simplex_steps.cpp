#include "numeric/simplex_steps.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "numeric/column_pairs.h"
#include "numeric/rank_one_update.h"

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

// The constraints whose entry in `pivotColumn` (0-based, constraint i at i) is below
// -pivotTolerance, in increasing order, written to `rows` without a branch per constraint.
std::span<const int> limitingRows(const double* pivotColumn, int m, std::vector<int>& rows) {
  rows.resize(static_cast<std::size_t>(m) + 1);
  std::size_t count = 0;
  for (int i = 1; i <= m; ++i) {
    rows[count] = i;
    count += pivotColumn[i] < -pivotTolerance ? 1 : 0;
  }
  return std::span<const int>(rows.data(), count);
}

}  // namespace

void pickEnteringColumn(const Tableau& a, int tableauRow, std::span<const int> candidates,
                        bool byMagnitude, int& kp, double& bmax) {
  pickEnteringColumnBy([&](int row, int k) { return a.at(row, k + 1); }, tableauRow, candidates,
                       byMagnitude, kp, bmax);
}

void pickEnteringColumn(const Tableau& a, int m, std::span<const char> roles, int tableauRow,
                        std::span<const int> candidates, bool byMagnitude, int& kp,
                        double& bmax) {
  pickEnteringColumnBy([&](int row, int k) { return plainEntry(a, m, roles, row, k); },
                       tableauRow, candidates, byMagnitude, kp, bmax);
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
                 ParkedColumns& parked, PivotScratch& scratch) {
  auto entry = [&](int row, int k) {
    if (roles[static_cast<std::size_t>(k)] == parkedColumn) parked.catchUp(a, k);
    return plainEntry(a, m, roles, row, k);
  };
  const double* const pivotColumn = a.column(kp + 1);
  const double* const constants = a.column(1);
  return pickPivotRowBy(entry, [&](int i) { return -constants[i] / pivotColumn[i]; },
                        limitingRows(pivotColumn, m, scratch.limitingRows), a, n, kp);
}

void pivotTableau(Tableau& a, int lastRow, int n, int ip, int kp) {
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
  for (int q = 1; q <= n + 1; ++q) {
    if (q == kp + 1) continue;
    double* const column = a.column(q);
    const double multiplier = column[pivotRow];
    if (multiplier == 0.0) continue;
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
}

long long pivotTableauPaired(Tableau& a, int m, int lastRow, int n, int ip, int kp,
                             std::span<char> roles, PivotScratch& scratch) {
  // 0-based positions within a column: rows [0, rowEnd) take part, pivotRow is the pivot's, and
  // the work row m + 2 sits at position m + 1.
  const int rowEnd = lastRow + 1;
  const int pivotRow = ip;
  const bool workRowTakesPart = rowEnd > m + 1;
  double* const pivotColumn = a.column(kp + 1);
  const double piv = 1.0 / pivotColumn[pivotRow];

  scale(pivotColumn, piv, 0, pivotRow);
  scale(pivotColumn, piv, pivotRow + 1, rowEnd);

  // The columns to update, with their old pivot-row entries as multipliers. A column whose
  // pivot-row entry is exactly 0 is skipped, as in the plain layout (a derived partner's entry is
  // then 0 too); parked columns are left to the record of the steps; the pivot column is scaled
  // above. Picked without branches on the entries, so that the loads from the columns do not
  // wait for each other.
  std::vector<double>& pivotRowValues = scratch.pivotRow;
  pivotRowValues.resize(static_cast<std::size_t>(n) + 1);
  std::vector<int>& chosen = scratch.targetVariables;
  chosen.resize(static_cast<std::size_t>(n) + 2);
  std::size_t chosenCount = 0;
  for (int k = 0; k <= n; ++k) {
    const char role = roles[static_cast<std::size_t>(k)];
    if (role != ownColumn && role != storedColumn) continue;
    const double multiplier = a.column(k + 1)[pivotRow];
    pivotRowValues[static_cast<std::size_t>(k)] = multiplier;
    chosen[chosenCount] = k;
    chosenCount += multiplier != 0.0 ? 1 : 0;
  }

  // For a pair, the partner's objective and work-row entries are updated here with the partner's
  // multiplier, which is exactly the negated stored one.
  std::vector<double*>& targets = scratch.targets;
  std::vector<double>& multipliers = scratch.multipliers;
  targets.clear();
  multipliers.clear();
  long long plainColumns = 0;
  for (std::size_t c = 0; c < chosenCount; ++c) {
    const int k = chosen[c];
    if (k == kp) continue;
    double* const column = a.column(k + 1);
    const double multiplier = pivotRowValues[static_cast<std::size_t>(k)];
    if (roles[static_cast<std::size_t>(k)] == storedColumn) {
      double* const partner = a.column(k + 2);
      const double stored = -multiplier * piv;
      if (stored == 0.0 && !std::signbit(stored)) {
        // An underflow to +0.0 would leave -0.0 in the partner, which the pair cannot derive:
        // from here on the partner keeps its own column (whose pivot-row entry, -multiplier, is
        // not zero) and is updated as one.
        splitColumnPair(a, m, roles, k);
        targets.push_back(partner);
        multipliers.push_back(partner[pivotRow]);
        partner[pivotRow] = -0.0;
      } else {
        ++plainColumns;
        const double partnerMultiplier = -multiplier;
        partner[0] = partner[0] - partnerMultiplier * pivotColumn[0];
        if (workRowTakesPart) {
          partner[m + 1] = partner[m + 1] - partnerMultiplier * pivotColumn[m + 1];
        }
      }
    }
    targets.push_back(column);
    multipliers.push_back(multiplier);
    column[pivotRow] = -0.0;  // see below
  }
  const int targetCount = static_cast<int>(targets.size());
  plainColumns += targetCount;

  // One rank-1 update down the whole of every target column, the pivot row included: there the
  // pivot column holds piv and the target -0.0, so the update writes -0.0 - multiplier * piv,
  // which has exactly the bits of -multiplier * piv (negation is exact, and -0.0 - y is -y for
  // every y but a NaN, zeros of either sign included; a NaN sends the programme to the plain
  // layout anyway). One pass over whole columns runs faster than two around the pivot row.
  pivotColumn[pivotRow] = piv;
  rankOneUpdate(targets.data(), multipliers.data(), targetCount, pivotColumn, rowEnd);
  return plainColumns * (rowEnd - 1);
}

}  // namespace kintrace
