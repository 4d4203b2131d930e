#pragma once

#include <vector>

#include "engine/matrix.h"

namespace kintrace {

// What the row programmes of a joint pass read, and the coefficient rows they write. The joint
// stage holds one for its whole loop; a pass solver in another process keeps a copy of its own.
// Per-dataset tables hold K entries, entry k - 1 belonging to dataset k.
struct JointState {
  int geneCount = 0;      // G
  int variableCount = 0;  // N = G + P
  int datasetCount = 0;   // K

  // Constant for the whole loop.
  std::vector<int> nullSpaceDims;            // Z_k
  std::vector<Matrix> rightSingularVectors;  // V_k, N x N
  Matrix priorLinks;                         // N x N; 0.0 leaves a link free
  Matrix coexpressionMatrix;                 // N x N; 0.0 rules a link out

  // Moved by every pass.
  std::vector<Matrix> datasetNetworks;        // J_k, N x N, starting at the particular networks
  Matrix consensusNetwork;                    // Jc, N x N
  std::vector<Matrix> nullSpaceCoefficients;  // Y_k, N x N, one row written by each programme
};

}  // namespace kintrace
