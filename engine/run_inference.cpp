// The skeleton of one run: the data file opened, the output folder locked and the run's result set
// begun, the data file read block by block with each block decomposed as soon as it is read, the
// dataset weights, then the co-expression, joint and report stages in that order, the check that
// every number written is finite, the closing record, and the result set put in place.
#include "engine/run_inference.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "engine/coexpression.h"
#include "engine/data_file_reader.h"
#include "engine/decompose_dataset.h"
#include "engine/finite_outputs.h"
#include "engine/inference_run.h"
#include "engine/joint_refinement.h"
#include "engine/report_results.h"
#include "engine/run_context.h"
#include "output/output_lock.h"
#include "output/result_set.h"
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

// Every step of a run after the data file and the log are open. Returns on the first error; the
// caller closes the log in every case.
RunOutcome runStages(DataFileReader& reader, const InferenceParameters& parameters,
                     RunContext& context, InferenceRun& run) {
  if (ReadStatus status = reader.readHeader(run); !status.ok()) {
    return failure(status.kind, status.message);
  }
  // Names the reader had to cut to the same nine characters, and the like: the run goes on.
  if (context.warnings != nullptr) {
    for (const std::string& warning : reader.warnings()) context.warnings->warn(warning);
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
  // The stage stops early when asked, before CC.dat; it is then not reported as done.
  if (cancelRequested(context.observer)) return cancelled();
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

  if (std::optional<std::string> problem =
          nonFiniteOutputMessage(run.coexpressionMatrix, context.log)) {
    return failure(RunErrorKind::NotFinite, std::move(*problem));
  }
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
  // Opened first: a data file that cannot be opened (or a pipe that nobody writes yet) leaves the
  // output folder untouched.
  const std::filesystem::path dataFile(withoutTrailingBlanks(dataFilePath));
  DataFileReader reader;
  if (ReadStatus status = reader.open(dataFile); !status.ok()) {
    return failure(status.kind, status.message);
  }
  OutputFolderLock lock;
  if (WriteStatus status = lock.acquire(settings.outputDirectory, settings.waitForOutputFolder,
                                        settings.beforeWaiting);
      !status.ok) {
    return cannotWrite(status);
  }
  ResultSet results(settings.outputDirectory);
  if (WriteStatus status = results.prepare(); !status.ok) return cannotWrite(status);
  RunLog log;
  if (WriteStatus status = log.open(results.runningLogPath()); !status.ok) {
    return cannotWrite(status);
  }
  RunContext context{.log = log,
                     .outputDirectory = results.stagingDirectory(),
                     .threadCount = threadsToUse(settings.threadCount),
                     .warnings = settings.warnings,
                     .observer = settings.observer,
                     .passSolver = settings.passSolver};

  RunOutcome outcome;
  try {
    InferenceRun run;
    outcome = runStages(reader, parameters, context, run);
  } catch (const std::bad_alloc&) {
    outcome = failure(RunErrorKind::OutOfMemory,
                      "memory exhausted while running on " + dataFile.string());
  } catch (const std::exception& error) {
    outcome = failure(RunErrorKind::Unexpected,
                      "unexpected error while running on " + dataFile.string() + ": " + error.what());
  }

  // The log is closed in every case so that the records written before an error stay readable.
  if (!outcome.ok()) {
    // A cancelled run's log says so in words of its own: the outcome's message is a keyword.
    if (outcome.error == RunErrorKind::Cancelled) {
      log.logRunCancelled();
    } else {
      log.logRunStopped(outcome.message);
    }
    (void)log.close();
    results.abandon();
    return outcome;
  }
  if (const WriteStatus closed = log.close(); !closed.ok) {
    results.abandon();
    return cannotWrite(closed);
  }
  if (WriteStatus committed = results.commit(); !committed.ok) return cannotWrite(committed);
  return outcome;
}

}  // namespace kintrace
