#pragma once

#include <filesystem>
#include <string>

#include "embedding/queueing_observer.h"
#include "engine/inference_parameters.h"
#include "engine/run_inference.h"

namespace kintrace::embedding {

// The three numbers of a run.
InferenceParameters inferenceParameters(double lambda, double linkThreshold,
                                        double coexpressionThreshold);

// The settings of a run that a binding starts: its files into `outputDirectory`, on `threads`
// threads (0: all cores), its reports, warnings and cancellation through `observer`, recorded in
// run.json as started by `program`. When another run writes into the folder it fails at once: a
// wait on the folder's lock could not be interrupted by the user.
RunSettings bindingRunSettings(QueueingObserver& observer,
                               const std::filesystem::path& outputDirectory, int threads,
                               std::string program);

}  // namespace kintrace::embedding
