#pragma once

#include <vector>

#include "engine/matrix.h"

namespace kintrace {

// The form in which a run's row programmes are written and solved (solver_choice.h): the same
// programme either way, each row of J_k moved inside its dataset's family towards the consensus.
enum class ProgrammeForm { tableau, rowSpace };

// What the row programmes of a joint pass read, and the coefficient rows they write. The joint
// stage holds one for its whole loop; a pass solver in another process keeps a copy of its own.
// Per-dataset tables hold K entries, entry k - 1 belonging to dataset k.
struct JointState {
  int geneCount = 0;      // G
  int variableCount = 0;  // N = G + P
  int datasetCount = 0;   // K

  ProgrammeForm form = ProgrammeForm::tableau;  // one form for every programme of the run

  // Constant for the whole loop.
  std::vector<int> nullSpaceDims;  // Z_k
  // Tableau form: V_k, N x N, the null space in columns 1..Z_k. Row-space form: only the
  // row-space columns Z_k + 1..N of V_k, N x r_k (r_k = N - Z_k), in that order.
  std::vector<Matrix> rightSingularVectors;
  Matrix priorLinks;                         // N x N; 0.0 leaves a link free
  Matrix coexpressionMatrix;                 // N x N; 0.0 rules a link out

  // Moved by every pass.
  std::vector<Matrix> datasetNetworks;        // J_k, N x N, starting at the particular networks
  Matrix consensusNetwork;                    // Jc, N x N
  // N x N per dataset, one row written by each programme: tableau form, the null-space
  // coefficients Y_k (row i of J_k moves by Y_k(i, .) V_k^T); row-space form, the new row i of J_k
  // itself. Either way the pass applies them only once every programme is done.
  std::vector<Matrix> passRows;
};

}  // namespace kintrace
