#pragma once

#include "engine/inference_run.h"
#include "engine/run_context.h"

namespace kintrace {

// Decomposes dataset block `block` (index k) just read: its rates go into run.rateMatrix, slice k
// of run.particularNetworks and run.rightSingularVectors is filled, run.nullSpaceDims[k - 1] is
// set, and the block's transformed rows and inverse singular values are written to the run log.
// The block's linearExpression is overwritten.
void decomposeDataset(InferenceRun& run, DatasetBlock& block, RunContext& context);

}  // namespace kintrace
