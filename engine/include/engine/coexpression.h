#pragma once

#include "engine/inference_parameters.h"
#include "engine/inference_run.h"
#include "engine/run_context.h"
#include "output/write_status.h"

namespace kintrace {

// Fills and prunes run.coexpressionMatrix from run.expressionMatrix and run.rateMatrix and writes
// it to CC.dat in the output folder. Returns the failure of writing CC.dat, if any.
[[nodiscard]] WriteStatus computeCoexpression(InferenceRun& run,
                                              const InferenceParameters& parameters,
                                              RunContext& context);

}  // namespace kintrace
