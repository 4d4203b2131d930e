#pragma once

#include "engine/inference_parameters.h"
#include "engine/inference_run.h"
#include "engine/run_context.h"

namespace kintrace {

// Iterates the per-row linear programmes and the weighted-median consensus until the joint
// objective settles or 100 iterations have run, writing every record of the loop to the run log.
// Leaves run.datasetNetworks, run.consensusNetwork and run.finalNetwork for reportResults.
void runJointRefinement(InferenceRun& run, const InferenceParameters& parameters,
                        RunContext& context);

}  // namespace kintrace
