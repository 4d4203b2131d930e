#pragma once

// The scratch storage of simplx, kept in a SimplexWorkspace from one call to the next.

#include <vector>

#include "numeric/deferred_columns.h"
#include "numeric/simplx.h"
#include "numeric/tableau.h"

namespace kintrace {

// Scratch lists of one exchange step on the paired layout (a constraint row as it stands, the
// rows of the ratio test), kept so that steps allocate nothing once they have grown.
struct PivotScratch {
  std::vector<double> pivotRow;  // a constraint row's entries, variable by variable
  std::vector<double> rowMultipliers;  // the multipliers of the objective and work rows
  std::vector<int> splits;  // the pairs (first variables) an exchange step splits
  std::vector<int> limitingRows;  // the constraints the ratio test compares
  std::vector<double> ratios;  // the ratio test's ratio of every constraint
};

// One simplx call's candidate column list, flags of the ">=" rows, the pairs of the paired
// layout, the steps it defers, a copy of the input (to solve again in the plain layout) and the
// tableau a trace is shown.
struct SimplexScratch {
  std::vector<int> candidateColumns;
  std::vector<char> surplusNotYetBasic;
  std::vector<char> columnRoles;
  PivotScratch pivotScratch;
  DeferredColumns deferred;
  Tableau input;
  Tableau traceView;
};

}  // namespace kintrace
