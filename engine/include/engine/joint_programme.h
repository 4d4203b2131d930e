#pragma once

#include <vector>

#include "engine/inference_run.h"
#include "engine/run_context.h"
#include "numeric/numerical_warnings.h"
#include "numeric/simplx.h"

namespace kintrace {

// Scratch storage of one worker, reused from one row programme to the next so that a pass
// allocates only while the storage grows.
struct RowProgrammeWorkspace {
  Tableau tableau;
  SimplexWorkspace simplex;
  std::vector<int> basicList;
  std::vector<int> nonBasicList;
  std::vector<int> rowOfBasicVariable;  // per variable: its constraint row, 0 when non-basic
};

// What the solver returned for one programme: its return code and a(1, 1) of the final tableau.
struct RowProgrammeResult {
  int returnCode = 0;
  double objective = 0.0;
};

// Number of structural variables of the programme of dataset k, row i:
// 2 Z_k + 2 (N - c_i), c_i being the gene columns j <= G of row i with a non-zero prior link.
int rowProgrammeVariableCount(const InferenceRun& run, int k, int i);

// Fills `tableau` ((N + 2) x (n + 1), n from rowProgrammeVariableCount) with the programme of
// dataset k, row i: minimise the sum of |u_s| over the free links of the row, subject to one
// equality per column j that makes link (i, j) of J_k + y * V_k^T zero (co-expression 0.0), its
// prior value (prior link non-zero), or the consensus value plus u_s (otherwise). Reads
// run.datasetNetworks, run.consensusNetwork, run.rightSingularVectors, run.nullSpaceDims,
// run.priorLinks and run.coexpressionMatrix. Returns n.
int buildRowProgramme(const InferenceRun& run, int k, int i, Tableau& tableau);

// Builds and solves the programme of dataset k (Z_k >= 1), row i with simplx and writes row i of
// run.nullSpaceCoefficients[k - 1] (y_t for t <= Z_k, 0 beyond) from the final basis, whatever the
// return code. Writes nothing else of `run`, so programmes of distinct (k, i) may run at once.
RowProgrammeResult solveRowProgramme(InferenceRun& run, int k, int i,
                                     RowProgrammeWorkspace& workspace,
                                     NumericalWarningSink* warnings);

// One pass: solves the programme of every row of every dataset with Z_k >= 1 on
// context.threadCount threads (each sees J and Jc as they were before the pass), writes one
// "Return values of the LP solver" record per programme in the order dataset, then row, and then
// adds Y_k * V_k^T to every J_k. The result is the same for any thread count. Reports each solved
// programme to context.observer (onProgrammeSolved, from the worker that solved it). When the
// observer asks the run to stop, the programmes not yet started are skipped and the pass returns
// without a record and without changing J (rows of Y may have changed).
void refineDatasetNetworks(InferenceRun& run, RunContext& context);

}  // namespace kintrace
