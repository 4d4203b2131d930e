#include "numeric/simplex_steps.h"

#include <cmath>
#include <cstddef>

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

// Column kp must hold its own entries (a pivot column is never derived).
template <typename Entry>
int pickPivotRowBy(Entry entry, const Tableau& a, int m, int n, int kp) {
  // Entry i of these 0-based arrays is tableau row i + 1, i.e. constraint i.
  const double* const pivotColumn = a.column(kp + 1);
  const double* const constants = a.column(1);
  int ip = 0;
  double q1 = 0.0;
  for (int i = 1; i <= m; ++i) {
    if (!(pivotColumn[i] < -pivotTolerance)) continue;
    const double q = -constants[i] / pivotColumn[i];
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
  return pickPivotRowBy([&](int row, int k) { return a.at(row, k + 1); }, a, m, n, kp);
}

int pickPivotRow(Tableau& a, int m, int n, int kp, std::span<const char> roles,
                 ParkedColumns& parked, int& parkedReads) {
  auto entry = [&](int row, int k) {
    if (roles[static_cast<std::size_t>(k)] == parkedColumn && parked.catchUp(a, k)) ++parkedReads;
    return plainEntry(a, m, roles, row, k);
  };
  return pickPivotRowBy(entry, a, m, n, kp);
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

  // Gather the columns to update with their old pivot-row entries. A column whose pivot-row
  // entry is exactly 0 is skipped, as in the plain layout (a derived partner's entry is then 0
  // too); parked columns are left to the record of the steps. For a pair, the partner's objective
  // and work-row entries are updated here with the partner's multiplier, which is exactly the
  // negated stored one.
  std::vector<double*>& targets = scratch.targets;
  std::vector<double>& multipliers = scratch.multipliers;
  targets.clear();
  multipliers.clear();
  long long plainColumns = 0;
  for (int k = 0; k <= n; ++k) {
    const char role = roles[static_cast<std::size_t>(k)];
    if (k == kp || role == derivedColumn || role == parkedColumn) continue;
    double* const column = a.column(k + 1);
    const double multiplier = column[pivotRow];
    if (multiplier == 0.0) continue;
    if (role == storedColumn) {
      double* const partner = a.column(k + 2);
      const double stored = -multiplier * piv;
      if (stored == 0.0 && !std::signbit(stored)) {
        // An underflow to +0.0 would leave -0.0 in the partner, which the pair cannot derive:
        // from here on the partner keeps its own column, and the next pass of this loop takes it.
        splitColumnPair(a, m, roles, k);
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
  // every y, zeros of either sign included). One pass over whole columns runs faster than two
  // around the pivot row.
  pivotColumn[pivotRow] = piv;
  rankOneUpdate(targets.data(), multipliers.data(), targetCount, pivotColumn, rowEnd);
  return plainColumns * (rowEnd - 1);
}

}  // namespace kintrace
