#pragma once

#include <span>

#include "engine/matrix.h"

namespace kintrace {

// Moves every dataset network inside its solution family by the pass's coefficients:
//   networks[k](i, j) += sum over t = 1..N of coefficients[k](i, t) * rightSingularVectors[k](j, t)
// for every i, j in 1..N, the sum formed from 0.0 in increasing t and added once, so each entry
// gets the same operations in the same order as that plain triple loop. All three spans hold one
// N x N matrix per dataset. Datasets whose coefficients are all zero get their sums of zeros added
// too (a -0.0 entry becomes +0.0, a non-finite V entry gives NaN), as in the plain loop.
// The columns of the networks are shared among `threadCount` workers; the result does not depend
// on their number.
void addNullSpaceMoves(std::span<Matrix> networks, std::span<const Matrix> coefficients,
                       std::span<const Matrix> rightSingularVectors, int threadCount);

}  // namespace kintrace
