#pragma once

#include <memory>
#include <vector>

#include "numeric/numerical_warnings.h"
#include "numeric/tableau.h"

namespace kintrace {

// Sign tests of the simplex solver treat every magnitude up to this value as zero.
inline constexpr double pivotTolerance = 1e-10;

// How a simplx call ended. The values are the solver's return codes, which the run log writes.
enum class SimplexOutcome : int {
  optimal = 0,
  unbounded = 1,
  infeasible = -1,
  // The exchange steps ran into simplexPivotLimit without reaching an end: with tolerance-based
  // sign tests a degenerate programme can cycle through the same bases for ever. The tableau and
  // lists describe the basis where the solver gave up.
  pivotLimitReached = 2,
};

// The return code of `outcome`, as the run log writes it.
inline constexpr int simplexReturnCode(SimplexOutcome outcome) { return static_cast<int>(outcome); }

// Most exchange steps one simplx call makes on m constraints and n structural variables. A sound
// run needs a few times m + n steps (the 250-gene programmes about 2.3 (m + n)); fifty times that
// is only reached by a solver going round in circles.
inline constexpr int simplexPivotLimit(int m, int n) { return 50 * (m + n) + 100; }

// What the caller of simplx reads of the final tableau: all of it, or only column 1 (the
// constants, which with the lists give the solution). With constantsOnly the solver leaves the
// other columns as they stand, some of them several exchange steps behind, and skips the steps on
// the columns of artificial variables that have left the basis altogether.
enum class FinalTableau { whole, constantsOnly };

// Exchange steps the paired layout records, by default, before it brings every column up to date
// and clears the record. Reading an entry as it stands now costs a pass over the steps recorded
// since; bringing a column up to date costs one load and one store per entry however many steps
// it takes, so a few steps serve best.
inline constexpr int defaultRecordedStepLimit = 12;

// The solver's own scratch storage (numeric/internal/numeric/simplex_scratch.h).
struct SimplexScratch;

// What one caller keeps from one simplx call to the next: the solver's scratch storage, so that
// repeated calls allocate nothing once it has grown, the settings of the paired layout and the
// statistics of the last call. Move-only.
struct SimplexWorkspace {
  SimplexWorkspace();
  ~SimplexWorkspace();
  SimplexWorkspace(SimplexWorkspace&&) noexcept;
  SimplexWorkspace& operator=(SimplexWorkspace&&) noexcept;

  std::unique_ptr<SimplexScratch> scratch;
  // Exchange steps the paired layout records before it brings every column up to date (>= 1).
  int recordedStepLimit = defaultRecordedStepLimit;
  // Exchange steps the paired layout keeps for the columns of artificial variables that left the
  // basis before it brings them up to date (0: RetiredColumns::defaultHistoryStepLimit).
  int retiredHistoryStepLimit = 0;
  FinalTableau finalTableau = FinalTableau::whole;
  // Statistics of the last simplx call: exchange steps (both phases); column pairs the paired
  // layout found; artificial variables that left the basis (and are no candidates any more);
  // entries the ratio test's tie-break read from columns behind the recorded steps, and the
  // retired columns it brought up to date to read them; whether it had to solve the programme
  // again in the plain layout; entries the plain layout's exchange steps update (outside pivot
  // row and column), for flop counts, counted by the plain layout only.
  int pivotCount = 0;
  int pairCount = 0;
  int retiredArtificialCount = 0;
  int lateEntryReads = 0;
  int retiredColumnReads = 0;
  bool solvedAgainInPlainLayout = false;
  long long updatedEntryCount = 0;
};

// Two-phase simplex: maximises the objective of tableau `a` (rowCount >= m + 2, columnCount >=
// n + 1) subject to m constraints, first m1 "<=" rows, then m2 ">=" rows, then m3 equalities,
// constraint coefficients stored negated, right-hand sides in column 1 (>= 0), x >= 0.
// Variables are numbered 1..n (structural) and n + i (slack, surplus or artificial of constraint i).
// Writes the outcome (optimal, unbounded, infeasible, or pivotLimitReached after
// simplexPivotLimit(m, n) exchange steps), the non-basic
// list (n entries: nonBasicList[j - 1] is the variable held at zero in tableau column j + 1) and
// the basic list (m entries: basicList[i - 1] is the variable basic in constraint i, whose value is
// then a.at(i + 1, 1)); both lists are resized by the call. The final tableau is left in `a`
// (only its column 1 when work.finalTableau is FinalTableau::constantsOnly);
// a.at(1, 1) is the optimum when the outcome is optimal; on the others the lists and the
// tableau describe the basis where the solver stopped. Input faults ("bad input constraint counts
// in simplx", one "bad input tableau in simplx" per negative right-hand side) go to `warnings`
// (may be null) and the solver carries on with the data as given; with counts that do not add up,
// the row groups are cut to rows 1..m so that no access leaves the tableau. Allocates nothing once
// `work` and the lists have grown to the sizes of the programme.
void simplx(Tableau& a, int m, int n, int m1, int m2, int m3, SimplexOutcome& outcome,
            std::vector<int>& nonBasicList, std::vector<int>& basicList, SimplexWorkspace& work,
            NumericalWarningSink* warnings);

}  // namespace kintrace
