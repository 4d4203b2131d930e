/*
 * Fills the engine's parameter and settings structs from the plain arguments a binding has at
 * hand, leaving the fields not assigned here at their defaults.
 */
#include "embedding/binding_run.h"

#include <chrono>
#include <utility>

namespace kintrace::embedding {

InferenceParameters inferenceParameters(double lambda, double linkThreshold,
                                        double coexpressionThreshold) {
  InferenceParameters parameters;
  parameters.lambda = lambda;
  parameters.linkStrengthThreshold = linkThreshold;
  parameters.coexpressionThreshold = coexpressionThreshold;
  return parameters;
}

RunSettings bindingRunSettings(QueueingObserver& observer,
                               const std::filesystem::path& outputDirectory, int threads,
                               std::string program) {
  RunSettings settings;
  settings.outputDirectory = outputDirectory;
  settings.threadCount = threads;
  // One observer serves as both sinks and is held by address, so it must stay alive for as long as
  // a run uses these settings.
  settings.warnings = &observer;
  settings.observer = &observer;
  settings.outputFolderWait = std::chrono::milliseconds(0);
  settings.regularDataFileOnly = true;
  settings.program = std::move(program);
  return settings;
}

}  // namespace kintrace::embedding
