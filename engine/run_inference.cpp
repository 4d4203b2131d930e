// The skeleton of one run: the data file opened, the output folder locked and the run's result set
// begun, the data file read block by block with each block decomposed as soon as it is read, the
// dataset weights, then the co-expression, joint and report stages in that order, the check that
// every number written is finite, the closing record, and the result set put in place.
#include "engine/run_inference.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/coexpression.h"
#include "engine/data_file_reader.h"
#include "engine/decompose_dataset.h"
#include "engine/finite_outputs.h"
#include "engine/joint_refinement.h"
#include "engine/parallel_for.h"
#include "engine/pass_solver.h"
#include "engine/report_results.h"
#include "engine/run_context.h"
#include "output/output_lock.h"
#include "output/result_set.h"
#include "output/run_log.h"

namespace kintrace {

namespace {

RunOutcome failure(Status status) {
  RunOutcome outcome;
  outcome.status = std::move(status);
  return outcome;
}

void report(RunObserver* observer, const RunProgress& progress) {
  if (observer != nullptr) observer->onProgress(progress);
}

// Copies rows 1..rowCount of `source` into `target` from column firstColumn + 1 on.
void copyRows(const Matrix& source, int rowCount, Matrix& target, int firstColumn) {
  for (int j = 1; j <= source.columns(); ++j) {
    for (int i = 1; i <= rowCount; ++i) target(i, firstColumn + j) = source(i, j);
  }
}

// What the datasets give the later stages once every block is read and decomposed.
struct DatasetTables {
  Matrix expression;  // G x M, the gene rows' values, block after block; columns of missing
                      // blocks stay 0.0
  Matrix rates;       // G x (M - K0), the gene rows' rates, block after block
  std::vector<int> experimentCounts;          // m_k
  double experimentTotal = 0.0;               // running sum of the m_k
  std::vector<int> nullSpaceDims;             // Z_k
  std::vector<Matrix> rightSingularVectors;   // V_k
  std::vector<Matrix> particularNetworks;     // J0_k
  int datasetCount() const { return static_cast<int>(experimentCounts.size()); }
};

// Reads every dataset block up to the END line, decomposing each as soon as it is read and
// keeping what the later stages need of it; the block itself is freed at the end of its pass.
Status readAndDecomposeDatasets(DataFileReader& reader, const DataFileHeader& header,
                                RunContext& context, DatasetTables& tables) {
  const int g = header.geneCount;
  tables.expression = Matrix(g, header.declaredExperimentCount);
  tables.rates = Matrix(g, header.declaredExperimentCount - header.declaredDatasetCount);
  // Each pass reads one dataset block and decomposes it. The loop ends at the END line.
  for (;;) {
    bool blockRead = false;
    DatasetBlock block;
    if (Status status = reader.readDatasetBlock(block, blockRead); !status.ok()) return status;
    if (!blockRead) return Status::success();
    copyRows(block.rawRows, g, tables.expression, block.firstExpressionColumn);
    DatasetDecomposition decomposition;
    if (Status status = decomposeDataset(block, context, decomposition); !status.ok()) {
      return status;
    }
    copyRows(decomposition.rates, g, tables.rates, block.firstRateColumn);
    tables.experimentCounts.push_back(block.experimentCount);
    tables.experimentTotal += static_cast<double>(block.experimentCount);
    tables.nullSpaceDims.push_back(decomposition.nullSpaceDim);
    tables.rightSingularVectors.push_back(std::move(decomposition.rightSingularVectors));
    tables.particularNetworks.push_back(std::move(decomposition.particularNetwork));
    report(context.observer, RunProgress{.stage = RunProgress::Stage::DatasetDecomposed,
                                         .dataset = block.index,
                                         .datasetCount = header.declaredDatasetCount});
    if (cancelRequested(context.observer)) return Status::cancelled();
  }
}

// The dataset weights R_k = m_k / (sum of the m_k) into `weights`, each logged, after the warning
// record when the experiments read are not the header's total (`mismatch`). Returns the run
// log's failure, if any.
Status weighDatasets(const DatasetTables& tables, bool mismatch, RunLog& log,
                     std::vector<double>& weights) {
  if (mismatch) log.logExperimentCountWarning();
  weights.assign(tables.experimentCounts.size(), 0.0);
  for (std::size_t slot = 0; slot < weights.size(); ++slot) {
    weights[slot] = static_cast<double>(tables.experimentCounts[slot]) / tables.experimentTotal;
    log.logDatasetWeight(weights[slot]);
  }
  return Status::fromWrite(log.status());
}

// Every step of a run after the data file and the log are open. Owns every table of the run and
// hands each stage what it reads. Returns on the first error; the caller closes the log in every
// case.
RunOutcome runStages(DataFileReader& reader, const InferenceParameters& parameters,
                     RunContext& context) {
  DataFileHeader header;
  Matrix priorLinks;
  if (Status status = reader.readHeader(header, priorLinks); !status.ok()) return failure(status);
  // Names the reader had to cut to the same nine characters, and the like: the run goes on.
  if (context.warnings != nullptr) {
    for (const std::string& warning : reader.warnings()) context.warnings->warn(warning);
  }
  if (cancelRequested(context.observer)) return failure(Status::cancelled());

  DatasetTables tables;
  if (Status status = readAndDecomposeDatasets(reader, header, context, tables); !status.ok()) {
    return failure(status);
  }
  reader.close();
  const int datasets = tables.datasetCount();

  RunOutcome outcome;
  outcome.experimentCountMismatch =
      tables.experimentTotal != static_cast<double>(header.declaredExperimentCount);
  std::vector<double> weights;
  if (Status status = weighDatasets(tables, outcome.experimentCountMismatch, context.log, weights);
      !status.ok()) {
    return failure(status);
  }
  if (cancelRequested(context.observer)) return failure(Status::cancelled());

  // The rates of the K blocks read fill M - K columns; a file with fewer blocks than its header
  // declares leaves fewer columns in the table than that, and only existing columns are read.
  const int rateColumns =
      std::min(header.declaredExperimentCount - datasets, tables.rates.columns());
  const int n = header.geneCount + header.inputCount;
  JointState state;
  state.geneCount = header.geneCount;
  state.variableCount = n;
  state.datasetCount = datasets;
  state.nullSpaceDims = std::move(tables.nullSpaceDims);
  state.rightSingularVectors = std::move(tables.rightSingularVectors);
  state.priorLinks = std::move(priorLinks);
  state.datasetNetworks = std::move(tables.particularNetworks);
  if (Status status = computeCoexpression(std::move(tables.expression), std::move(tables.rates),
                                          rateColumns, n, parameters, context,
                                          state.coexpressionMatrix);
      !status.ok()) {
    return failure(status);
  }
  report(context.observer, RunProgress{.stage = RunProgress::Stage::CoexpressionDone,
                                       .datasetCount = datasets});
  if (cancelRequested(context.observer)) return failure(Status::cancelled());

  JointResult joint;
  if (Status status = runJointRefinement(state, weights, parameters, context, joint);
      !status.ok()) {
    return failure(status);
  }
  if (Status status = reportResults(joint, state.coexpressionMatrix, weights, header.names, header.geneCount, parameters,
                                    context, outcome.linkCount);
      !status.ok()) {
    return failure(status);
  }
  report(context.observer, RunProgress{.stage = RunProgress::Stage::ResultsWritten,
                                       .datasetCount = datasets});
  // The networks are written; what is left to check is in the co-expression matrix and the log.
  joint.datasetNetworks.clear();
  joint.consensusNetwork.release();
  joint.finalNetwork.release();

  if (std::optional<std::string> problem =
          nonFiniteOutputMessage(state.coexpressionMatrix, context.log)) {
    return failure(Status::notFinite(std::move(*problem)));
  }
  context.log.logClosing();

  outcome.datasetCount = datasets;
  outcome.geneCount = header.geneCount;
  outcome.inputCount = header.inputCount;
  outcome.iterations = joint.iterationsRun;
  outcome.finalObjective = joint.finalObjective;
  outcome.resolvedProgrammes = joint.resolvedProgrammes;
  outcome.keptRows = joint.keptRows;
  return outcome;
}

}  // namespace

RunOutcome runInference(std::string_view dataFilePath, const InferenceParameters& parameters,
                        const RunSettings& settings) {
  // Opened first: a data file that cannot be opened (or a pipe that nobody writes yet) leaves the
  // output folder untouched.
  const std::filesystem::path dataFile(dataFilePath);
  DataFileReader reader;
  if (Status status = reader.open(dataFile); !status.ok()) return failure(status);
  OutputFolderLock lock;
  if (WriteStatus status = lock.acquire(settings.outputDirectory, settings.outputFolderWait,
                                        settings.beforeWaiting);
      !status.ok) {
    return failure(Status::fromWrite(status));
  }
  ResultSet results(settings.outputDirectory);
  // What the run leaves alone in the folder (another user's look-alike of a staging folder, for
  // instance) is shown like the other warnings.
  const auto report = [&settings](std::string_view notice) {
    if (settings.warnings != nullptr) settings.warnings->warn(notice);
  };
  if (WriteStatus status = results.prepare(report); !status.ok) {
    return failure(Status::fromWrite(status));
  }
  RunLog log;
  if (WriteStatus status = log.open(results.runningLogPath()); !status.ok) {
    return failure(Status::fromWrite(status));
  }
  ProgrammeWorkspaces programmeWorkspaces;
  RunContext context{.log = log,
                     .outputDirectory = results.stagingDirectory(),
                     .threadCount = resolvedThreadCount(settings.threadCount),
                     .warnings = settings.warnings,
                     .observer = settings.observer,
                     .passSolver = settings.passSolver,
                     .programmeWorkspaces = &programmeWorkspaces};

  RunOutcome outcome;
  try {
    outcome = runStages(reader, parameters, context);
  } catch (const std::bad_alloc&) {
    outcome = failure(
        Status::outOfMemory("memory exhausted while running on " + dataFile.string()));
  } catch (const std::exception& error) {
    outcome = failure(Status::unexpected("unexpected error while running on " +
                                         dataFile.string() + ": " + error.what()));
  }

  // The log is closed in every case so that the records written before an error stay readable.
  if (!outcome.ok()) {
    // A cancelled run's log says so in words of its own: the outcome's message is a keyword.
    if (outcome.status.kind() == StatusKind::Cancelled) {
      log.logRunCancelled();
    } else {
      log.logRunStopped(outcome.status.message());
    }
    (void)log.close();
    results.abandon();
    return outcome;
  }
  if (const WriteStatus closed = log.close(); !closed.ok) {
    results.abandon();
    return failure(Status::fromWrite(closed));
  }
  const WriteStatus committed = results.commit(&lock);
  if (settings.warnings != nullptr) {
    for (const std::string& warning : results.warnings()) settings.warnings->warn(warning);
  }
  if (!committed.ok) return failure(Status::fromWrite(committed));
  return outcome;
}

}  // namespace kintrace
