#pragma once

#include <string>
#include <vector>

#include "engine/matrix.h"

namespace kintrace {

// Everything one run owns, from the data file's header to the final network. Per-dataset tables
// are sized from the header's dataset count K0 (entry k - 1 belongs to dataset k). Created at the
// start of runInference and discarded when it returns.
struct InferenceRun {
  // Header counts.
  int declaredDatasetCount = 0;     // K0
  int geneCount = 0;                // G
  int declaredExperimentCount = 0;  // M
  int inputCount = 0;               // P
  int variableCount = 0;            // N = G + P
  int datasetCount = 0;             // K, dataset blocks read so far

  // Per-dataset tables (K0 entries each).
  std::vector<int> experimentCounts;  // m_k
  std::vector<int> nullSpaceDims;     // Z_k
  std::vector<double> datasetWeights; // R_k = m_k / experimentTotal
  double experimentTotal = 0.0;       // running sum of the m_k

  // Run arrays allocated from the header.
  std::vector<std::string> geneNames;       // N names of 9 characters (input rows named too)
  Matrix priorLinks;                        // N x N
  std::vector<Matrix> particularNetworks;   // K0 matrices N x N (J0_k)
  std::vector<Matrix> rightSingularVectors; // K0 matrices N x N (V_k)
  Matrix expressionMatrix;                  // G x M, file values of the gene rows
  Matrix rateMatrix;                        // G x (M - K0), rates of the gene rows

  // Co-expression stage.
  Matrix coexpressionMatrix;  // N x N; 0.0 rules a link out

  // Joint stage (allocated by runJointRefinement, released by reportResults).
  std::vector<Matrix> datasetNetworks;        // K matrices N x N (J_k)
  std::vector<Matrix> nullSpaceCoefficients;  // K matrices N x N (Y_k)
  Matrix consensusNetwork;                    // N x N (Jc)
  Matrix finalNetwork;                        // N x N

  // Summary figures kept for the caller after the matrices are released.
  int iterationsRun = 0;
  int resolvedProgrammes = 0;  // programmes solved again with GLPK, summed over the passes
  int keptRows = 0;            // of those, rows kept for want of a feasible point
  double finalObjective = 0.0;
  int linkCount = 0;
  float linkFraction = 0.0f;
  double meanVariance = 0.0;
  double meanDeviation = 0.0;
};

// One dataset block while it is read and decomposed; freed when the block is done.
struct DatasetBlock {
  int index = 0;                 // k, 1-based
  int experimentCount = 0;       // m_k
  int firstExpressionColumn = 0; // c0: columns of expressionMatrix used by earlier blocks
  int firstRateColumn = 0;       // c1: columns of rateMatrix used by earlier blocks
  std::vector<double> timePoints;  // t(1..m) at [0..m-1]
  Matrix rawRows;                  // N x m, values as read
  Matrix linearExpression;         // m x N, 2 raised to the read values
};

}  // namespace kintrace
