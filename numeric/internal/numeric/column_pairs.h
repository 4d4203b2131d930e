#pragma once

// Paired columns of a simplex tableau. Two variables whose constraint entries are exact negatives
// of each other (the two halves y+ and y- of a free variable) stay negatives of each other under
// every exchange step that neither of them enters: x - y*z and (-x) - (-y)*z round to exact
// negatives, and so do their products with the pivot's reciprocal. The solver then keeps only the
// first column of such a pair up to date in the constraint rows and reads the partner's entries as
// its negation. Objective row 1 and work row m + 2 of the partner are updated as usual, since the
// two variables may have different costs (or equal ones, as zeros).
//
// The sign of a zero needs care. A zero result of x - y*z is +0.0 in both columns whatever the
// signs of x and y*z, so cancellation does not produce negated zeros. Starting from constraint
// entries where the partner of a zero is +0.0, every exchange step keeps it that way, with one
// exception: a product with the pivot's reciprocal that underflows to +0.0 would leave -0.0 in the
// partner. The exchange step catches that case and splits the pair first. The rule the layout
// relies on is therefore: the partner's constraint entry is -x for a stored entry x != 0, and +0.0
// for a stored zero of either sign.

#include <span>
#include <vector>

#include "numeric/simplx.h"

namespace kintrace {

// What the tableau column of a variable holds: its own entries, the entries of the first variable
// of a pair (whose partner is the next variable), or entries that are out of date in the
// constraint rows because they are derived from the previous variable's column.
enum ColumnRole : char { ownColumn = 0, storedColumn = 1, derivedColumn = 2 };

// The partner's constraint entry of a stored entry `stored`.
inline double partnerEntry(double stored) { return stored != 0.0 ? -stored : 0.0; }

// Pairs variables k and k + 1 (k = 1, 2, ... taken greedily in increasing order) whose constraint
// rows 2..m + 1 already hold exactly the bits the rule gives the partner. Writes roles[0..n]
// (roles[0], the constants column, is ownColumn) and returns the number of pairs. Reads only `a`.
int findColumnPairs(const Tableau& a, int m, int n, std::vector<char>& roles);

// Writes the derived constraint entries of the pair that holds `variable` into the partner's own
// column and marks both variables as ownColumn. Does nothing when `variable` is not paired
// (its role is neither storedColumn nor derivedColumn).
void splitColumnPair(Tableau& a, int m, std::span<char> roles, int variable);

// Writes the derived constraint entries of every pair into the partners' columns, so that `a`
// holds the plain layout; `roles` is left as it is (call it on a copy to look at the plain layout
// in the middle of a solution).
void writeDerivedColumns(Tableau& a, int m, std::span<const char> roles);

}  // namespace kintrace
