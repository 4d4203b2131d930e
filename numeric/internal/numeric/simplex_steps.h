#pragma once

#include <span>
#include <vector>

#include "numeric/deferred_columns.h"
#include "numeric/simplex_scratch.h"
#include "numeric/simplx.h"

namespace kintrace {

// The three steps simplx is built from, exposed so that they can be exercised on their own.
// All indices are 1-based as in Tableau: variable k sits in tableau column k + 1, constraint i in
// tableau row i + 1.

// Chooses the entering column from `candidates` (variable numbers, in list order) by the entries
// of tableau row `tableauRow`. The first candidate starts as the choice; a later one replaces it
// only when its entry minus the current best (byMagnitude == false), or its magnitude minus the
// current best's magnitude (byMagnitude == true), is greater than 0, so equal candidates keep the
// earlier one. Writes the chosen variable to `kp` and its signed entry to `bmax`. With no
// candidates, bmax = 0 and kp is left unchanged.
void pickEnteringColumn(const Tableau& a, int tableauRow, std::span<const int> candidates,
                        bool byMagnitude, int& kp, double& bmax);

// Ratio test for entering variable kp over constraints 1..m: among the constraints whose entry
// a(i + 1, kp + 1) is below -pivotTolerance, returns the one with the smallest ratio
// -a(i + 1, 1) / a(i + 1, kp + 1). An exact tie is broken by comparing the ratios of columns
// 2..n + 1 in order; the first column where they differ decides for the smaller one, and a full
// tie keeps the earlier constraint. Returns 0 when no entry is below -pivotTolerance.
int pickPivotRow(const Tableau& a, int m, int n, int kp);

// Exchange step on the pivot a(ip + 1, kp + 1) over tableau rows 1..lastRow + 1 and columns
// 1..n + 1: the pivot becomes its reciprocal piv, the rest of its column is multiplied by piv, the
// rest of its row by -piv, and every other entry loses (its row's new pivot-column entry) times
// (its column's old pivot-row entry). Columns whose pivot-row entry is exactly 0 are left as they
// are. The pivot must be non-zero; nothing outside the stated block is touched. Returns the number
// of entries updated outside the pivot row and column (for flop counts).
long long pivotTableau(Tableau& a, int lastRow, int n, int ip, int kp);

// ---- The same steps on the paired layout with deferred constraint rows ---------------------
// `roles` describes the pairs of `a` (see column_pairs.h) and `deferred` the exchange steps its
// constraint rows have not seen yet (see deferred_columns.h); every value these steps read or
// compare is the one the plain layout would hold, and they write bits equal to the plain
// layout's wherever the paired layout keeps a value up to date.

// pickEnteringColumn over a row given as the values of variables 0..n (the objective or work row
// DeferredColumns holds).
void pickEnteringColumn(std::span<const double> row, std::span<const int> candidates,
                        bool byMagnitude, int& kp, double& bmax);

// pickEnteringColumn over a row of variables 0..n whose entries for variables outside
// `candidates` are all NaN (the objective and work rows DeferredColumns holds: its retired columns
// are the only non-candidates, and it keeps their entries NaN), found with a vector search for the
// first largest entry. Gives the same kp and bmax as pickEnteringColumn(row, candidates, false,
// ...): value - bmax > 0 holds exactly when value > bmax, so the sequential rule keeps the first
// candidate with the largest value, NaNs never winning, unless the first candidate is a NaN.
void pickEnteringColumnInHeldRow(std::span<const double> row, std::span<const int> candidates,
                                 int& kp, double& bmax);

// pickEnteringColumn over one constraint row, given as the values of variables 0..n that
// DeferredColumns::currentRow reads: a derived partner's value is that of its stored column under
// the rule of the pairs.
void pickEnteringColumn(std::span<const double> row, std::span<const char> roles,
                        std::span<const int> candidates, bool byMagnitude, int& kp, double& bmax);

// pickPivotRow on a paired tableau with deferred constraint rows; column kp must hold its own
// up-to-date entries. The tie-break reads the other columns' entries as they stand now, and adds
// to `lateReads` each entry it reads that is behind the record. A retired column it reads is
// first brought up to date in `a`, and counted in `retiredReads`. `scratch` holds the list of the
// constraints compared.
int pickPivotRow(Tableau& a, int m, int n, int kp, std::span<const char> roles,
                 DeferredColumns& deferred, PivotScratch& scratch, int& lateReads,
                 int& retiredReads);

// pivotTableau on a paired tableau with m constraints and deferred constraint rows: the same
// exchange step, made at once on the constants column, the pivot column and the objective (and,
// when lastRow is m + 1, work) row that `deferred` holds, and recorded in `deferred` for the
// constraint rows of the other columns. Column kp must hold its own up-to-date entries, its
// objective and work entries included. A pair whose stored pivot-row entry would become +0.0 is
// split first (see column_pairs.h), so `roles` may change. Retired columns are passed by.
void pivotTableauDeferred(Tableau& a, int m, int lastRow, int ip, int kp, std::span<char> roles,
                          DeferredColumns& deferred, PivotScratch& scratch);

}  // namespace kintrace
