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

// The two layouts' exchange steps, with the same calls, so that one phase logic (solve, below)
// drives both and makes the same decisions on the same values. PlainSteps is the reference:
// every variable has its own column and every step updates the whole tableau. PairedSteps keeps
// one column of each pair up to date and defers the constraint rows (see column_pairs.h and
// deferred_columns.h); every value it reads or compares is the one PlainSteps would hold.
//
// The calls: entering (the entering column by the entries of a tableau row), pivotRow (the ratio
// test), pivot (one exchange step), and the notices of what solve does to the tableau itself:
// auxiliaryRowWritten (row m + 2 built), retired (an artificial variable's column is no candidate
// any more), columnNegated (a surplus variable's column negated with its work entry raised),
// beforeRowsNegated (">=" rows about to be negated at the end of phase 1); shown gives a trace
// the tableau as the plain layout holds it.

class PlainSteps {
 public:
  PlainSteps(Tableau& a, int m, int n, SimplexWorkspace& work)
      : a_(a), m_(m), n_(n), work_(work) {
    work.scratch->columnRoles.clear();
  }
  void entering(int tableauRow, std::span<const int> candidates, bool byMagnitude, int& kp,
                double& bmax) {
    pickEnteringColumn(a_, tableauRow, candidates, byMagnitude, kp, bmax);
  }
  int pivotRow(int kp) { return pickPivotRow(a_, m_, n_, kp); }
  void pivot(int lastRow, int ip, int kp) {
    work_.updatedEntryCount += pivotTableau(a_, lastRow, n_, ip, kp);
  }
  void auxiliaryRowWritten() {}
  void retired(int) {}
  void columnNegated(int) {}
  void beforeRowsNegated() {}
  void shown(SimplexTrace& trace, const std::vector<int>& nonBasicList,
             const std::vector<int>& basicList) {
    trace.afterPivot(a_, nonBasicList, basicList);
  }

 private:
  Tableau& a_;
  int m_;
  int n_;
  SimplexWorkspace& work_;
};

class PairedSteps {
 public:
  // Pairs are kept only without ">=" rows (geCount == 0): negating such a row at the end of phase
  // 1 would turn the partners' +0.0 entries into -0.0.
  PairedSteps(Tableau& a, int m, int n, int geCount, SimplexWorkspace& work)
      : a_(a),
        m_(m),
        n_(n),
        work_(work),
        scratch_(*work.scratch),
        roles_(scratch_.columnRoles),
        deferred_(scratch_.deferred) {
    if (geCount > 0) {
      roles_.assign(static_cast<std::size_t>(n) + 1, ownColumn);
    } else {
      work.pairCount = findColumnPairs(a, m, n, roles_);
    }
    const int historyStepLimit = work.retiredHistoryStepLimit > 0
                                     ? work.retiredHistoryStepLimit
                                     : RetiredColumns::defaultHistoryStepLimit(a.rowCount());
    deferred_.reset(a.rowCount(), m, n, work.recordedStepLimit, historyStepLimit);
    for (int k = 1; k <= n; ++k) {
      if (roles_[static_cast<std::size_t>(k)] == derivedColumn) deferred_.markDerived(k);
    }
    deferred_.loadHeldRows(a);
  }
  // Rows 1 and m + 2 are held in `deferred_`; a constraint row is read as the deferred steps
  // leave it.
  void entering(int tableauRow, std::span<const int> candidates, bool byMagnitude, int& kp,
                double& bmax) {
    if (tableauRow == 1 || tableauRow == m_ + 2) {
      const std::span<const double> row =
          tableauRow == 1 ? deferred_.objectiveRow() : deferred_.workRow();
      if (byMagnitude) {
        pickEnteringColumn(row, candidates, true, kp, bmax);
      } else {
        pickEnteringColumnInHeldRow(row, candidates, kp, bmax);
      }
      return;
    }
    std::vector<double>& current = scratch_.pivotScratch.pivotRow;
    deferred_.currentRow(a_, tableauRow - 1, current);
    pickEnteringColumn(current, roles_, candidates, byMagnitude, kp, bmax);
  }
  int pivotRow(int kp) {
    prepareEntering(kp);
    return pickPivotRow(a_, m_, n_, kp, roles_, deferred_, scratch_.pivotScratch,
                        work_.lateEntryReads, work_.retiredColumnReads);
  }
  void pivot(int lastRow, int ip, int kp) {
    prepareEntering(kp);
    pivotTableauDeferred(a_, m_, lastRow, ip, kp, roles_, deferred_, scratch_.pivotScratch);
  }
  void auxiliaryRowWritten() { deferred_.loadHeldRows(a_); }
  // The steps pass a retired column by.
  void retired(int kp) { deferred_.retire(kp); }
  void columnNegated(int kp) { deferred_.takeHeldEntries(a_, kp); }
  void beforeRowsNegated() { deferred_.catchUpAll(a_); }
  void shown(SimplexTrace& trace, const std::vector<int>& nonBasicList,
             const std::vector<int>& basicList) {
    Tableau& view = scratch_.traceView;
    view = a_;
    deferred_.writeUpToDate(view);
    writeDerivedColumns(view, m_, roles_);
    trace.afterPivot(view, nonBasicList, basicList);
  }

 private:
  // The entering column gets its own, up-to-date entries before the ratio test reads it.
  void prepareEntering(int kp) {
    const char role = roles_[static_cast<std::size_t>(kp)];
    const int first = role == derivedColumn ? kp - 1 : kp;
    deferred_.catchUp(a_, first);
    if (role == storedColumn || role == derivedColumn) {
      splitColumnPair(a_, m_, roles_, kp);
      deferred_.markUpToDate(first + 1);
    }
    deferred_.writeHeldEntries(a_, kp);
  }

  Tableau& a_;
  int m_;
  int n_;
  SimplexWorkspace& work_;
  SimplexScratch& scratch_;
  std::vector<char>& roles_;
  DeferredColumns& deferred_;
};

// Row groups as used for indexing: constraints 1..lastLe are "<=", lastLe + 1..lastGe are ">=",
// lastGe + 1..m are equalities. For consistent counts these are m1, m1 + m2 and m3 rows; for
// inconsistent ones they are cut to 1..m so that the solver stays inside the tableau.
struct RowGroups {
  RowGroups(int m, int m1, int m2)
      : lastLe(std::clamp(m1, 0, m)), lastGe(std::clamp(lastLe + std::max(m2, 0), lastLe, m)) {}
  int lastLe;
  int lastGe;
  int geCount() const { return lastGe - lastLe; }
};

// One solution of the programme in `a` with `steps`. With PairedSteps `a` is left with stale
// constraint entries in the derived columns that the scratch's columnRoles describe, and with the
// constraint rows of its columns some steps behind (the scratch's deferred columns hold those
// steps).
template <typename Steps>
void solve(Tableau& a, int m, int n, int m2, int m3, const RowGroups& groups, SimplexOutcome& outcome,
           std::vector<int>& nonBasicList, std::vector<int>& basicList, SimplexWorkspace& work,
           Steps& steps, SimplexTrace* trace) {
  const int lastLe = groups.lastLe;
  const int lastGe = groups.lastGe;
  const int geCount = groups.geCount();
  const int firstArtificial = n + lastGe + 1;
  const int auxRow = m + 2;

  nonBasicList.resize(static_cast<std::size_t>(n));
  basicList.resize(static_cast<std::size_t>(m));
  std::vector<int>& candidates = work.scratch->candidateColumns;
  candidates.resize(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    nonBasicList[k - 1] = k;
    candidates[k - 1] = k;
  }
  for (int i = 1; i <= m; ++i) basicList[i - 1] = n + i;
  int candidateCount = n;
  auto candidateSpan = [&] {
    return std::span<const int>(candidates.data(), static_cast<std::size_t>(candidateCount));
  };
  auto pivot = [&](int lastRow, int ip, int kp) {
    steps.pivot(lastRow, ip, kp);
    ++work.pivotCount;
  };
  auto exchange = [&](int ip, int kp) {
    std::swap(nonBasicList[kp - 1], basicList[ip - 1]);
    if (trace != nullptr) steps.shown(*trace, nonBasicList, basicList);
  };

  int kp = 0;
  double bmax = 0.0;
  const int pivotLimit = simplexPivotLimit(m, n);

  if (m2 + m3 != 0) {
    // Phase 1: drive the auxiliary objective (minus the sum of the artificial variables, in
    // tableau row m + 2) to zero. surplus[r] (r = 1..geCount) is set while the surplus variable of
    // the r-th ">=" row has not yet entered the basis.
    std::vector<char>& surplus = work.scratch->surplusNotYetBasic;
    surplus.assign(static_cast<std::size_t>(geCount) + 1, 1);
    for (int k = 1; k <= n + 1; ++k) {
      double* const column = a.column(k);
      double sum = 0.0;
      for (int i = lastLe + 1; i <= m; ++i) sum += column[i];
      column[auxRow - 1] = -sum;
    }
    steps.auxiliaryRowWritten();

    // Each pass makes one exchange step, or ends phase 1: infeasible when the auxiliary objective
    // can rise no further below zero, on to phase 2 when it has reached zero and no artificial
    // variable left basic at level zero can be pivoted out.
    for (;;) {
      steps.entering(auxRow, candidateSpan(), false, kp, bmax);
      const double auxValue = a.at(auxRow, 1);
      if (bmax <= pivotTolerance && auxValue < -pivotTolerance) {
        outcome = SimplexOutcome::infeasible;
        return;
      }
      int ip = 0;
      if (bmax <= pivotTolerance && auxValue <= pivotTolerance) {
        // Feasible point reached. An artificial variable still basic (at level zero) in its
        // equality row leaves when that row's largest-magnitude candidate entry is positive.
        for (int row = lastGe + 1; row <= m; ++row) {
          if (basicList[row - 1] != row + n) continue;
          steps.entering(row + 1, candidateSpan(), true, kp, bmax);
          if (bmax > pivotTolerance) {
            ip = row;
            break;
          }
        }
        if (ip == 0) {
          if (geCount > 0) steps.beforeRowsNegated();
          for (int row = lastLe + 1; row <= lastGe; ++row) {
            if (surplus[row - lastLe]) negateRow(a, row + 1, n + 1);
          }
          break;
        }
      } else {
        // kp stays 0 only with no candidate column at all; then no step can be taken.
        ip = kp == 0 ? 0 : steps.pivotRow(kp);
        if (ip == 0) {
          outcome = SimplexOutcome::infeasible;
          return;
        }
      }

      if (work.pivotCount >= pivotLimit) {
        outcome = SimplexOutcome::pivotLimitReached;
        return;
      }
      pivot(m + 1, ip, kp);
      const int leaving = basicList[ip - 1];
      if (leaving >= firstArtificial) {
        // An artificial variable that has left never re-enters: its column is no candidate any
        // more.
        removeCandidate(candidates, candidateCount, kp);
        ++work.retiredArtificialCount;
        steps.retired(kp);
      } else {
        const int geIndex = leaving - lastLe - n;
        if (geIndex >= 1 && geIndex <= geCount && surplus[geIndex]) {
          surplus[geIndex] = 0;
          a.at(auxRow, kp + 1) += 1.0;
          double* const column = a.column(kp + 1);
          for (int r = 0; r < auxRow; ++r) column[r] = -column[r];
          steps.columnNegated(kp);
        }
      }
      exchange(ip, kp);
    }
  }

  // Phase 2: maximise the objective (row 1) from the feasible basis; each pass makes one exchange
  // step, until no candidate column improves the objective (optimal) or an improving column meets
  // no limiting row (unbounded). Row m + 2 no longer takes part.
  for (;;) {
    steps.entering(1, candidateSpan(), false, kp, bmax);
    if (bmax <= pivotTolerance) {
      outcome = SimplexOutcome::optimal;
      return;
    }
    const int ip = steps.pivotRow(kp);
    if (ip == 0) {
      outcome = SimplexOutcome::unbounded;
      return;
    }
    if (work.pivotCount >= pivotLimit) {
      outcome = SimplexOutcome::pivotLimitReached;
      return;
    }
    pivot(m, ip, kp);
    exchange(ip, kp);
  }
}

// One solution in the plain layout.
void solvePlain(Tableau& a, int m, int n, int m1, int m2, int m3, SimplexOutcome& outcome,
                std::vector<int>& nonBasicList, std::vector<int>& basicList,
                SimplexWorkspace& work, SimplexTrace* trace) {
  PlainSteps steps(a, m, n, work);
  solve(a, m, n, m2, m3, RowGroups(m, m1, m2), outcome, nonBasicList, basicList, work, steps,
        trace);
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

void simplxWithLayout(Tableau& a, int m, int n, int m1, int m2, int m3, SimplexOutcome& outcome,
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
    solvePlain(a, m, n, m1, m2, m3, outcome, nonBasicList, basicList, work, trace);
    return;
  }

  scratch.input = a;
  {
    const RowGroups groups(m, m1, m2);
    PairedSteps steps(a, m, n, groups.geCount(), work);
    solve(a, m, n, m2, m3, groups, outcome, nonBasicList, basicList, work, steps, trace);
  }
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
    solvePlain(a, m, n, m1, m2, m3, outcome, nonBasicList, basicList, work, trace);
  }
}

void simplx(Tableau& a, int m, int n, int m1, int m2, int m3, SimplexOutcome& outcome,
            std::vector<int>& nonBasicList, std::vector<int>& basicList, SimplexWorkspace& work,
            NumericalWarningSink* warnings) {
  simplxWithLayout(a, m, n, m1, m2, m3, outcome, nonBasicList, basicList, work, warnings,
                   SimplexLayout::paired, nullptr);
}

}  // namespace kintrace
