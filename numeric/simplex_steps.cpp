#include "numeric/simplex_steps.h"

#include <cmath>
#include <cstddef>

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

}  // namespace

void pickEnteringColumn(const Tableau& a, int tableauRow, std::span<const int> candidates,
                        bool byMagnitude, int& kp, double& bmax) {
  if (candidates.empty()) {
    bmax = 0.0;
    return;
  }
  kp = candidates[0];
  bmax = a.at(tableauRow, kp + 1);
  for (std::size_t index = 1; index < candidates.size(); ++index) {
    const int k = candidates[index];
    const double entry = a.at(tableauRow, k + 1);
    const double test = byMagnitude ? std::fabs(entry) - std::fabs(bmax) : entry - bmax;
    if (test > 0.0) {
      bmax = entry;
      kp = k;
    }
  }
}

int pickPivotRow(const Tableau& a, int m, int n, int kp) {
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
        const double qp = -a.at(ip + 1, k + 1) / pivotColumn[ip];
        const double q0 = -a.at(i + 1, k + 1) / pivotColumn[i];
        if (q0 != qp) {
          if (q0 < qp) ip = i;
          break;
        }
      }
    }
  }
  return ip;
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

}  // namespace kintrace
