#pragma once

// The two storage layouts simplx can solve a programme in, for tests and benchmarks that compare
// them. simplx itself always uses the paired one.

#include <vector>

#include "numeric/numerical_warnings.h"
#include "numeric/simplx.h"

namespace kintrace {

// plain: every variable has its own tableau column and every exchange step updates them all.
// paired: pairs of columns that are exact negatives in the constraint rows keep one column up to
// date (see column_pairs.h); falls back to the plain steps where pairs cannot be used (programmes
// with ">=" rows). Both give the same bits in the tableau, the lists and the return code.
enum class SimplexLayout { plain, paired };

// Watches a solution step by step.
class SimplexTrace {
 public:
  virtual ~SimplexTrace() = default;
  // Called after every exchange step with the tableau as the plain layout holds it and both lists.
  virtual void afterPivot(const Tableau& a, const std::vector<int>& nonBasicList,
                          const std::vector<int>& basicList) = 0;
};

// simplx in the given layout; `trace` (may be null) sees every exchange step. When the paired
// layout meets a NaN it solves the programme again from its input in the plain layout (a NaN can
// appear in the partner of a pair with a different sign bit); `trace` then sees the steps of both
// solutions, and work.solvedAgainInPlainLayout is set.
void simplxWithLayout(Tableau& a, int m, int n, int m1, int m2, int m3, SimplexOutcome& outcome,
                      std::vector<int>& nonBasicList, std::vector<int>& basicList,
                      SimplexWorkspace& work, NumericalWarningSink* warnings, SimplexLayout layout,
                      SimplexTrace* trace);

}  // namespace kintrace
