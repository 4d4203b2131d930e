#pragma once

#include "engine/inference_parameters.h"
#include "engine/inference_run.h"
#include "engine/run_context.h"
#include "output/write_status.h"

namespace kintrace {

// Logs the final network, its link count and the confidence figures, writes GRN.dat and GRN.dot
// to the output folder and releases the joint stage's matrices. Returns the first write failure.
[[nodiscard]] WriteStatus reportResults(InferenceRun& run, const InferenceParameters& parameters,
                                        RunContext& context);

}  // namespace kintrace
