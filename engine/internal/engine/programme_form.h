#pragma once

// How a run settles on one form for all of its row programmes (solver_choice.h). Under
// SolverChoice::automatic the tableau form runs when every programme has at most
// largestTableauProgramme structural variables, 2 Z_k + 2 (N - c_i); that depends on Z_k, which
// only the decomposition gives, and the tableau form's results depend on the full decomposition's
// bits. So the choice is made in two steps:
//  1. before the first block is decomposed (decompositionFor): the rank of a block of m_1 points
//     is at most m_1 - 1, so Z_1 >= N - (m_1 - 1). When that bound with the row of fewest fixed
//     links already gives a programme beyond the limit, the run is certain to be row-space and
//     every block is decomposed thin. Otherwise (always when N <= 250, since 4 N <= 1000) every
//     block is decomposed in full, exactly as the tableau form does;
//  2. after the last block (programmeFormFor): with the exact Z_k of the full decomposition, the
//     tableau form when every programme fits, else the row-space form on the full decomposition's
//     row-space columns (keepRowSpaceColumns). Private to the engine library.

#include <span>

#include "engine/decompose_dataset.h"
#include "engine/joint_state.h"
#include "engine/matrix.h"
#include "engine/solver_choice.h"

namespace kintrace {

// c_min: the fewest gene columns j <= geneCount with a non-zero prior link in any row of the N x N
// `priorLinks` (0 for a matrix without rows).
int fewestFixedGeneLinks(const Matrix& priorLinks, int geneCount);

// The most structural variables of a programme of the run, 2 Z_k + 2 (N - c_min) over the
// datasets with Z_k >= 1 (0 when no dataset has a programme).
int largestProgrammeVariables(int variableCount, std::span<const int> nullSpaceDims,
                              int fewestFixedLinks);

// Step 1: how every block of the run is decomposed, from the choice, N, the first block's m_1 and
// c_min.
DecompositionForm decompositionFor(SolverChoice choice, int variableCount, int firstBlockPoints,
                                   int fewestFixedLinks);

// Step 2: the form of every programme of the run, once every block is decomposed in `used`.
ProgrammeForm programmeFormFor(SolverChoice choice, DecompositionForm used, int variableCount,
                               std::span<const int> nullSpaceDims, int fewestFixedLinks);

}  // namespace kintrace
