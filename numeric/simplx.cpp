#include "numeric/simplx.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>

#include "numeric/column_pairs.h"
#include "numeric/simplex_layout.h"
#include "numeric/simplex_scratch.h"
#include "numeric/simplex_steps.h"

namespace kintrace {

namespace {

constexpr const char* badCountsMessage = "bad input constraint counts in simplx";
constexpr const char* badTableauMessage = "bad input tableau in simplx";

void warn(NumericalWarningSink* warnings, const char* message) {
  if (warnings != nullptr) warnings->warn(message);
}

// Removes the first occurrence of `column` from list[0..count - 1]; later entries move up one.
void removeCandidate(std::vector<int>& list, int& count, int column) {
  for (int index = 0; index < count; ++index) {
    if (list[index] != column) continue;
    for (int later = index + 1; later < count; ++later) list[later - 1] = list[later];
    --count;
    return;
  }
}

void negateRow(Tableau& a, int tableauRow, int columnCount) {
  for (int k = 1; k <= columnCount; ++k) a.at(tableauRow, k) = -a.at(tableauRow, k);
}

// One solution of the programme in `a` with the steps of the plain layout (paired == false) or
// of the paired layout. In the paired layout `a` is left with stale constraint entries in the
// derived columns described by the scratch's columnRoles, and with the constraint rows of its
// columns some steps behind (the scratch's deferred columns hold those steps).
void solve(Tableau& a, int m, int n, int m1, int m2, int m3, int& returnCode,
           std::vector<int>& nonBasicList, std::vector<int>& basicList, SimplexWorkspace& work,
           bool paired, SimplexTrace* trace) {
  // Row groups as used for indexing: constraints 1..lastLe are "<=", lastLe + 1..lastGe are ">=",
  // lastGe + 1..m are equalities. For consistent counts these are m1, m1 + m2 and m3 rows; for
  // inconsistent ones they are cut to 1..m so that the solver stays inside the tableau.
  const int lastLe = std::clamp(m1, 0, m);
  const int lastGe = std::clamp(lastLe + std::max(m2, 0), lastLe, m);
  const int geCount = lastGe - lastLe;
  const int firstArtificial = n + lastGe + 1;
  const int auxRow = m + 2;
  SimplexScratch& scratch = *work.scratch;

  nonBasicList.resize(static_cast<std::size_t>(n));
  basicList.resize(static_cast<std::size_t>(m));
  std::vector<int>& candidates = scratch.candidateColumns;
  candidates.resize(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    nonBasicList[k - 1] = k;
    candidates[k - 1] = k;
  }
  for (int i = 1; i <= m; ++i) basicList[i - 1] = n + i;
  int candidateCount = n;

  // The paired layout keeps pairs only without ">=" rows: negating such a row at the end of phase 1
  // would turn the partners' +0.0 entries into -0.0.
  std::vector<char>& roles = scratch.columnRoles;
  if (!paired) {
    roles.clear();
  } else if (geCount > 0) {
    roles.assign(static_cast<std::size_t>(n) + 1, ownColumn);
  } else {
    work.pairCount = findColumnPairs(a, m, n, roles);
  }
  const std::span<char> pairs(roles);
  DeferredColumns& deferred = scratch.deferred;
  if (paired) {
    const int historyStepLimit = work.retiredHistoryStepLimit > 0
                                     ? work.retiredHistoryStepLimit
                                     : RetiredColumns::defaultHistoryStepLimit(a.rowCount());
    deferred.reset(a.rowCount(), m, n, work.recordedStepLimit, historyStepLimit);
    for (int k = 1; k <= n; ++k) {
      if (roles[static_cast<std::size_t>(k)] == derivedColumn) deferred.markDerived(k);
    }
    deferred.loadEagerRows(a);
  }

  auto candidateSpan = [&] {
    return std::span<const int>(candidates.data(), static_cast<std::size_t>(candidateCount));
  };
  // The paired layout holds rows 1 and m + 2 in `deferred`, and reads a constraint row as the
  // deferred steps leave it.
  auto pickEntering = [&](int tableauRow, bool byMagnitude, int& kp, double& bmax) {
    if (!paired) {
      pickEnteringColumn(a, tableauRow, candidateSpan(), byMagnitude, kp, bmax);
    } else if (tableauRow == 1 || tableauRow == auxRow) {
      const std::span<const double> row =
          tableauRow == 1 ? deferred.objectiveRow() : deferred.workRow();
      if (byMagnitude) {
        pickEnteringColumn(row, candidateSpan(), true, kp, bmax);
      } else {
        pickEnteringColumnInHeldRow(row, candidateSpan(), kp, bmax);
      }
    } else {
      deferred.currentRow(a, tableauRow - 1, scratch.pivotScratch.pivotRow);
      pickEnteringColumn(scratch.pivotScratch.pivotRow, pairs, candidateSpan(), byMagnitude, kp,
                         bmax);
    }
  };
  // The entering column gets its own, up-to-date entries before the ratio test reads it.
  auto prepareEntering = [&](int kp) {
    const char role = pairs[static_cast<std::size_t>(kp)];
    const int first = role == derivedColumn ? kp - 1 : kp;
    deferred.catchUp(a, first);
    if (role == storedColumn || role == derivedColumn) {
      splitColumnPair(a, m, pairs, kp);
      deferred.markUpToDate(first + 1);
    }
    deferred.writeEagerEntries(a, kp);
  };
  auto pickRow = [&](int kp) {
    if (!paired) return pickPivotRow(a, m, n, kp);
    prepareEntering(kp);
    return pickPivotRow(a, m, n, kp, pairs, deferred, scratch.pivotScratch, work.lateEntryReads,
                        work.retiredColumnReads);
  };
  auto pivot = [&](int lastRow, int ip, int kp) {
    if (paired) {
      prepareEntering(kp);
      pivotTableauDeferred(a, m, lastRow, ip, kp, pairs, deferred, scratch.pivotScratch);
    } else {
      work.updatedEntryCount += pivotTableau(a, lastRow, n, ip, kp);
    }
    ++work.pivotCount;
  };
  auto exchange = [&](int ip, int kp) {
    std::swap(nonBasicList[kp - 1], basicList[ip - 1]);
    if (trace == nullptr) return;
    if (!paired) {
      trace->afterPivot(a, nonBasicList, basicList);
      return;
    }
    scratch.traceView = a;
    deferred.writeUpToDate(scratch.traceView);
    writeDerivedColumns(scratch.traceView, m, pairs);
    trace->afterPivot(scratch.traceView, nonBasicList, basicList);
  };

  int kp = 0;
  double bmax = 0.0;
  const int pivotLimit = simplexPivotLimit(m, n);

  if (m2 + m3 != 0) {
    // Phase 1: drive the auxiliary objective (minus the sum of the artificial variables, in
    // tableau row m + 2) to zero. surplus[r] (r = 1..geCount) is set while the surplus variable of
    // the r-th ">=" row has not yet entered the basis.
    std::vector<char>& surplus = scratch.surplusNotYetBasic;
    surplus.assign(static_cast<std::size_t>(geCount) + 1, 1);
    for (int k = 1; k <= n + 1; ++k) {
      double* const column = a.column(k);
      double sum = 0.0;
      for (int i = lastLe + 1; i <= m; ++i) sum += column[i];
      column[auxRow - 1] = -sum;
    }
    if (paired) deferred.loadEagerRows(a);

    // Each pass makes one exchange step, or ends phase 1: infeasible when the auxiliary objective
    // can rise no further below zero, on to phase 2 when it has reached zero and no artificial
    // variable left basic at level zero can be pivoted out.
    for (;;) {
      pickEntering(auxRow, false, kp, bmax);
      const double auxValue = a.at(auxRow, 1);
      if (bmax <= pivotTolerance && auxValue < -pivotTolerance) {
        returnCode = simplexInfeasible;
        return;
      }
      int ip = 0;
      if (bmax <= pivotTolerance && auxValue <= pivotTolerance) {
        // Feasible point reached. An artificial variable still basic (at level zero) in its
        // equality row leaves when that row's largest-magnitude candidate entry is positive.
        for (int row = lastGe + 1; row <= m; ++row) {
          if (basicList[row - 1] != row + n) continue;
          pickEntering(row + 1, true, kp, bmax);
          if (bmax > pivotTolerance) {
            ip = row;
            break;
          }
        }
        if (ip == 0) {
          if (paired && geCount > 0) deferred.catchUpAll(a);
          for (int row = lastLe + 1; row <= lastGe; ++row) {
            if (surplus[row - lastLe]) negateRow(a, row + 1, n + 1);
          }
          break;
        }
      } else {
        // kp stays 0 only with no candidate column at all; then no step can be taken.
        ip = kp == 0 ? 0 : pickRow(kp);
        if (ip == 0) {
          returnCode = simplexInfeasible;
          return;
        }
      }

      if (work.pivotCount >= pivotLimit) {
        returnCode = simplexPivotLimitReached;
        return;
      }
      pivot(m + 1, ip, kp);
      const int leaving = basicList[ip - 1];
      if (leaving >= firstArtificial) {
        // An artificial variable that has left never re-enters: its column is no candidate any
        // more, and the paired layout's steps pass it by.
        removeCandidate(candidates, candidateCount, kp);
        ++work.retiredArtificialCount;
        if (paired) deferred.retire(kp);
      } else {
        const int geIndex = leaving - lastLe - n;
        if (geIndex >= 1 && geIndex <= geCount && surplus[geIndex]) {
          surplus[geIndex] = 0;
          a.at(auxRow, kp + 1) += 1.0;
          double* const column = a.column(kp + 1);
          for (int r = 0; r < auxRow; ++r) column[r] = -column[r];
          if (paired) deferred.takeEagerEntries(a, kp);
        }
      }
      exchange(ip, kp);
    }
  }

  // Phase 2: maximise the objective (row 1) from the feasible basis; each pass makes one exchange
  // step, until no candidate column improves the objective (optimal) or an improving column meets
  // no limiting row (unbounded). Row m + 2 no longer takes part.
  for (;;) {
    pickEntering(1, false, kp, bmax);
    if (bmax <= pivotTolerance) {
      returnCode = simplexOptimal;
      return;
    }
    const int ip = pickRow(kp);
    if (ip == 0) {
      returnCode = simplexUnbounded;
      return;
    }
    if (work.pivotCount >= pivotLimit) {
      returnCode = simplexPivotLimitReached;
      return;
    }
    pivot(m, ip, kp);
    exchange(ip, kp);
  }
}

bool holdsNaN(const Tableau& a, int rowCount, int columnCount) {
  for (int k = 1; k <= columnCount; ++k) {
    const double* const column = a.column(k);
    for (int r = 0; r < rowCount; ++r) {
      if (std::isnan(column[r])) return true;
    }
  }
  return false;
}

}  // namespace

SimplexWorkspace::SimplexWorkspace() : scratch(std::make_unique<SimplexScratch>()) {}
SimplexWorkspace::~SimplexWorkspace() = default;
SimplexWorkspace::SimplexWorkspace(SimplexWorkspace&&) noexcept = default;
SimplexWorkspace& SimplexWorkspace::operator=(SimplexWorkspace&&) noexcept = default;

void simplxWithLayout(Tableau& a, int m, int n, int m1, int m2, int m3, int& returnCode,
                      std::vector<int>& nonBasicList, std::vector<int>& basicList,
                      SimplexWorkspace& work, NumericalWarningSink* warnings, SimplexLayout layout,
                      SimplexTrace* trace) {
  assert(m >= 0 && n >= 0 && a.rowCount() >= m + 2 && a.columnCount() >= n + 1);

  if (m1 + m2 + m3 != m) warn(warnings, badCountsMessage);
  for (int i = 1; i <= m; ++i) {
    if (a.at(i + 1, 1) < 0.0) warn(warnings, badTableauMessage);
  }

  work.pivotCount = 0;
  work.pairCount = 0;
  work.retiredArtificialCount = 0;
  work.lateEntryReads = 0;
  work.retiredColumnReads = 0;
  work.solvedAgainInPlainLayout = false;
  work.updatedEntryCount = 0;
  if (!work.scratch) work.scratch = std::make_unique<SimplexScratch>();  // moved from
  SimplexScratch& scratch = *work.scratch;
  if (layout == SimplexLayout::plain) {
    solve(a, m, n, m1, m2, m3, returnCode, nonBasicList, basicList, work, false, trace);
    return;
  }

  scratch.input = a;
  solve(a, m, n, m1, m2, m3, returnCode, nonBasicList, basicList, work, true, trace);
  // Once a NaN has appeared it stays in the tableau (no step turns a NaN into a number), so a
  // final tableau without NaN had none on the way, and the rule of the pairs held at every step.
  // With one, the partner of a pair may need a sign bit the rule does not give: solve again.
  // When only the constants are read, only their bits matter: every decision of the solver is a
  // comparison, which a NaN's sign bit does not change, and no step turns a NaN into a number, so
  // constants without NaN have the plain layout's bits whatever other columns hold.
  bool sawNaN = false;
  if (work.finalTableau == FinalTableau::whole) {
    scratch.deferred.catchUpAll(a);
    writeDerivedColumns(a, m, scratch.columnRoles);
    sawNaN = holdsNaN(a, m + 2, n + 1);
  } else {
    sawNaN = holdsNaN(a, m + 2, 1);
  }
  if (sawNaN) {
    a = scratch.input;
    work.pivotCount = 0;
    work.solvedAgainInPlainLayout = true;
    solve(a, m, n, m1, m2, m3, returnCode, nonBasicList, basicList, work, false, trace);
  }
}

void simplx(Tableau& a, int m, int n, int m1, int m2, int m3, int& returnCode,
            std::vector<int>& nonBasicList, std::vector<int>& basicList, SimplexWorkspace& work,
            NumericalWarningSink* warnings) {
  simplxWithLayout(a, m, n, m1, m2, m3, returnCode, nonBasicList, basicList, work, warnings,
                   SimplexLayout::paired, nullptr);
}

}  // namespace kintrace
