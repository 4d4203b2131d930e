// The skeleton of one run: the run log, the data file read block by block with each block
// decomposed as soon as it is read, the dataset weights, then the co-expression, joint and report
// stages in that order, and the closing record.
#include "engine/run_inference.h"

#include <new>
#include <string>
#include <thread>
#include <utility>

#include "engine/coexpression.h"
#include "engine/data_file_reader.h"
#include "engine/decompose_dataset.h"
#include "engine/inference_run.h"
#include "engine/joint_refinement.h"
#include "engine/report_results.h"
#include "engine/run_context.h"
#include "output/run_log.h"

namespace kintrace {

namespace {

RunOutcome failure(RunErrorKind kind, std::string message) {
  RunOutcome outcome;
  outcome.error = kind;
  outcome.message = std::move(message);
  return outcome;
}

RunOutcome cannotWrite(const WriteStatus& status) {
  return failure(RunErrorKind::CannotWrite, status.message);
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

int threadsToUse(int requested) {
  if (requested > 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

void report(RunObserver* observer, const RunProgress& progress) {
  if (observer != nullptr) observer->onProgress(progress);
}

RunOutcome cancelled() { return failure(RunErrorKind::Cancelled, "cancelled"); }

// Every step of a run after the log is open. Returns on the first error; the caller closes the log
// in every case.
RunOutcome runStages(const std::filesystem::path& dataFile, const InferenceParameters& parameters,
                     RunContext& context, InferenceRun& run) {
  DataFileReader reader;
  if (ReadStatus status = reader.open(dataFile); !status.ok()) {
    return failure(status.kind, status.message);
  }
  if (ReadStatus status = reader.readHeader(run); !status.ok()) {
    return failure(status.kind, status.message);
  }
  if (cancelRequested(context.observer)) return cancelled();

  // Each pass reads one dataset block and decomposes it; the block's arrays are released at the
  // end of the pass. The loop ends at the END line.
  for (;;) {
    bool blockRead = false;
    DatasetBlock block;
    if (ReadStatus status = reader.readDatasetBlock(run, block, blockRead); !status.ok()) {
      return failure(status.kind, status.message);
    }
    if (!blockRead) break;
    decomposeDataset(run, block, context);
    if (!context.log.status().ok) return cannotWrite(context.log.status());
    report(context.observer, RunProgress{.stage = RunProgress::Stage::DatasetDecomposed,
                                         .dataset = block.index,
                                         .datasetCount = run.declaredDatasetCount});
    if (cancelRequested(context.observer)) return cancelled();
  }
  reader.close();

  RunOutcome outcome;
  if (run.experimentTotal != static_cast<double>(run.declaredExperimentCount)) {
    context.log.logExperimentCountWarning();
    outcome.experimentCountMismatch = true;
  }
  for (int k = 1; k <= run.datasetCount; ++k) {
    const auto slot = static_cast<std::size_t>(k - 1);
    run.datasetWeights[slot] =
        static_cast<double>(run.experimentCounts[slot]) / run.experimentTotal;
    context.log.logDatasetWeight(run.datasetWeights[slot]);
  }
  if (!context.log.status().ok) return cannotWrite(context.log.status());
  if (cancelRequested(context.observer)) return cancelled();

  if (WriteStatus status = computeCoexpression(run, parameters, context); !status.ok) {
    return cannotWrite(status);
  }
  // The co-expression stage is the last reader of the expression and rate tables.
  run.expressionMatrix.release();
  run.rateMatrix.release();
  if (!context.log.status().ok) return cannotWrite(context.log.status());
  report(context.observer, RunProgress{.stage = RunProgress::Stage::CoexpressionDone,
                                       .datasetCount = run.datasetCount});
  if (cancelRequested(context.observer)) return cancelled();

  runJointRefinement(run, parameters, context);
  if (!context.log.status().ok) return cannotWrite(context.log.status());
  // The joint stage stops early when asked; its networks are then incomplete and nothing of them
  // is reported.
  if (cancelRequested(context.observer)) return cancelled();
  if (WriteStatus status = reportResults(run, parameters, context); !status.ok) {
    return cannotWrite(status);
  }
  if (!context.log.status().ok) return cannotWrite(context.log.status());
  report(context.observer, RunProgress{.stage = RunProgress::Stage::ResultsWritten,
                                       .datasetCount = run.datasetCount});

  context.log.logClosing();

  outcome.datasetCount = run.datasetCount;
  outcome.geneCount = run.geneCount;
  outcome.inputCount = run.inputCount;
  outcome.iterations = run.iterationsRun;
  outcome.finalObjective = run.finalObjective;
  outcome.linkCount = run.linkCount;
  outcome.resolvedProgrammes = run.resolvedProgrammes;
  outcome.keptRows = run.keptRows;
  return outcome;
}

}  // namespace

RunOutcome runInference(std::string_view dataFilePath, const InferenceParameters& parameters,
                        const RunSettings& settings) {
  RunLog log;
  if (WriteStatus status = log.open(settings.outputDirectory); !status.ok) {
    return cannotWrite(status);
  }
  RunContext context{.log = log,
                     .outputDirectory = settings.outputDirectory,
                     .threadCount = threadsToUse(settings.threadCount),
                     .warnings = settings.warnings,
                     .observer = settings.observer};

  RunOutcome outcome;
  try {
    InferenceRun run;
    outcome = runStages(std::filesystem::path(withoutTrailingBlanks(dataFilePath)), parameters,
                        context, run);
  } catch (const std::bad_alloc&) {
    outcome =
        failure(RunErrorKind::OutOfMemory, "memory exhausted while running on " +
                                               std::string(withoutTrailingBlanks(dataFilePath)));
  }

  // The log is closed in every case so that the records written before an error stay readable.
  const WriteStatus closed = log.close();
  if (outcome.ok() && !closed.ok) return cannotWrite(closed);
  return outcome;
}

}  // namespace kintrace
