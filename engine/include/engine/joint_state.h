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
  // Tableau form: N x N per dataset, the null-space coefficients Y_k, one row written by each
  // programme; the pass moves row i of J_k by Y_k(i, .) V_k^T once every programme is done.
  // Row-space form: empty (programmeRows).
  std::vector<Matrix> passRows;

  // Where the programme of dataset k writes its row i: passRows[k - 1] in the tableau form; in the
  // row-space form J_k itself, the new row i, since no programme of J_k reads a row but its own.
  Matrix& programmeRows(int k) {
    return form == ProgrammeForm::rowSpace ? datasetNetworks[static_cast<std::size_t>(k - 1)]
                                           : passRows[static_cast<std::size_t>(k - 1)];
  }
  const Matrix& programmeRows(int k) const {
    return form == ProgrammeForm::rowSpace ? datasetNetworks[static_cast<std::size_t>(k - 1)]
                                           : passRows[static_cast<std::size_t>(k - 1)];
  }
};

}  // namespace kintrace
