// The skeleton of one run: the data file opened, the output folder locked and the run's result set
// begun, the data file read block by block with each block decomposed as soon as it is read, the
// dataset weights, then the co-expression, joint and report stages in that order, the check that
// every number written is finite, the closing record, and the result set put in place.
#include "engine/run_inference.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/coexpression.h"
#include "engine/data_file_guard.h"
#include "engine/data_file_reader.h"
#include "engine/decompose_dataset.h"
#include "engine/finite_outputs.h"
#include "engine/joint_programme.h"
#include "engine/joint_refinement.h"
#include "engine/memory_budget.h"
#include "engine/names_table.h"
#include "engine/parallel_for.h"
#include "engine/pass_solver.h"
#include "engine/programme_form.h"
#include "engine/report_results.h"
#include "engine/run_context.h"
#include "engine/run_stages.h"
#include "engine/stage_reporter.h"
#include "engine/stale_temporary_folders.h"
#include "output/output_lock.h"
#include "output/result_set.h"
#include "output/run_log.h"
#include "output/time_course_table_file.h"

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
  std::vector<std::string> markers;           // the blocks' marker lines
  double experimentTotal = 0.0;               // running sum of the m_k
  std::vector<int> nullSpaceDims;             // Z_k
  std::vector<Matrix> rightSingularVectors;   // V_k (its row-space columns in the row-space form)
  ProgrammeForm form = ProgrammeForm::tableau;
  std::vector<Matrix> particularNetworks;     // J0_k
  int datasetCount() const { return static_cast<int>(experimentCounts.size()); }
};

// Reads every dataset block up to the END line, decomposing each as soon as it is read and
// keeping what the later stages need of it; the block itself is freed at the end of its pass.
// Settles the run's programme form on the way (programme_form.h) and leaves it in tables.form.
Status readAndDecomposeDatasets(DataFileReader& reader, const DataFileHeader& header,
                                const Matrix& priorLinks, RunContext& context,
                                DatasetTables& tables) {
  const int g = header.geneCount;
  const int n = header.geneCount + header.inputCount;
  const int fewestFixedLinks = fewestFixedGeneLinks(priorLinks, g);
  std::optional<DecompositionForm> decomposition;  // chosen at the first block
  const auto settleForm = [&]() {
    tables.form = programmeFormFor(context.solver, decomposition.value_or(DecompositionForm::full),
                                   n, tables.nullSpaceDims, fewestFixedLinks);
    if (tables.form == ProgrammeForm::rowSpace &&
        decomposition.value_or(DecompositionForm::full) == DecompositionForm::full) {
      for (std::size_t k = 0; k < tables.rightSingularVectors.size(); ++k) {
        keepRowSpaceColumns(tables.rightSingularVectors[k], tables.nullSpaceDims[k]);
      }
    }
  };
  tables.expression = Matrix(g, header.declaredExperimentCount);
  tables.rates = Matrix(g, header.declaredExperimentCount - header.declaredDatasetCount);
  // Each pass reads one dataset block and decomposes it. The loop ends at the END line.
  StageReporter reading(context.observer, StageProgress::Stage::Reading,
                        header.declaredDatasetCount);
  StageReporter decomposing(context.observer, StageProgress::Stage::Decomposition,
                            header.declaredDatasetCount);
  for (;;) {
    const long long blocksDone = tables.datasetCount();
    // After the last declared block only the END line is left to read.
    if (blocksDone < header.declaredDatasetCount) reading.report(blocksDone);
    bool blockRead = false;
    DatasetBlock block;
    if (Status status = reader.readDatasetBlock(block, blockRead); !status.ok()) return status;
    if (!blockRead) {
      settleForm();
      return Status::success();
    }
    decomposing.report(blocksDone);
    copyRows(block.rawRows, g, tables.expression, block.firstExpressionColumn);
    if (!decomposition) {
      decomposition =
          decompositionFor(context.solver, n, block.experimentCount, fewestFixedLinks);
    }
    DatasetDecomposition decomposed;
    if (Status status = decomposeDataset(block, context, decomposed, *decomposition);
        !status.ok()) {
      return status;
    }
    copyRows(decomposed.rates, g, tables.rates, block.firstRateColumn);
    tables.experimentCounts.push_back(block.experimentCount);
    tables.markers.push_back(block.marker);
    tables.experimentTotal += static_cast<double>(block.experimentCount);
    tables.nullSpaceDims.push_back(decomposed.nullSpaceDim);
    tables.rightSingularVectors.push_back(std::move(decomposed.rightSingularVectors));
    tables.particularNetworks.push_back(std::move(decomposed.particularNetwork));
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

// What the joint stage allocates on top of the tables the run already holds: in the tableau form
// the null-space coefficients (K matrices of N x N; the row-space form writes its rows into J), the
// consensus, the final network and two copies the loop and the report keep (4 of N x N), and, per
// thread, the workspace of the largest programme, counted three times for the solver's copy of
// its input and its deferred columns, and its index lists. Tableau form: (N + 2) x (n + 1)
// doubles, n = 2 Z + 2 N at most. Row-space form: (r + 2) x (2 N + 1) doubles, r the most
// row-space columns of a dataset, and the column equalities of the row (N of them).
struct JointStageEstimate {
  double tableBytes = 0.0;
  double workspaceBytes = 0.0;  // one thread's
  double total(int threads) const { return tableBytes + threads * workspaceBytes; }
};

JointStageEstimate estimateJointStage(const JointState& state) {
  const int datasets = state.datasetCount;
  const int n = state.variableCount;
  const double nn = static_cast<double>(n) * n;
  JointStageEstimate estimate;
  estimate.tableBytes = 4.0 * nn * sizeof(double);
  if (state.form == ProgrammeForm::rowSpace) {
    int largestRowSpace = 0;
    for (const Matrix& w : state.rightSingularVectors) {
      largestRowSpace = std::max(largestRowSpace, w.columns());
    }
    const double variables = 2.0 * n;
    estimate.workspaceBytes = 3.0 * (largestRowSpace + 2.0) * (variables + 1.0) * sizeof(double) +
                              4.0 * (variables + largestRowSpace + 1.0) * sizeof(int) +
                              n * (sizeof(RowConstraint) + sizeof(int));
    return estimate;
  }
  estimate.tableBytes += datasets * nn * sizeof(double);
  int largestNullSpace = 0;
  for (const int z : state.nullSpaceDims) largestNullSpace = std::max(largestNullSpace, z);
  const double variables = 2.0 * largestNullSpace + 2.0 * n;
  estimate.workspaceBytes = 3.0 * (n + 2.0) * (variables + 1.0) * sizeof(double) +
                            4.0 * (variables + n + 1.0) * sizeof(int);
  return estimate;
}

Status checkJointStageMemory(const JointState& state, int threads, double maxMemoryBytes) {
  const int datasets = state.form == ProgrammeForm::rowSpace ? 0 : state.datasetCount;
  const int n = state.variableCount;
  const JointStageEstimate estimate = estimateJointStage(state);
  const MemoryBudget budget = currentMemoryBudget(maxMemoryBytes);
  const double needed = estimate.total(threads);
  if (!budget.known() || needed <= budget.bytes) return Status::success();
  return Status::outOfMemory(
      "the joint stage needs " + memoryText(needed) + " more: " +
      memoryText(estimate.tableBytes) + " for its tables (" + std::to_string(datasets + 4) +
      " matrices of " + std::to_string(n) + " x " + std::to_string(n) + ") and " +
      memoryText(estimate.workspaceBytes) + " for the row programmes of each of " +
      std::to_string(threads) + " threads, more than the " +
      memoryText(budget.bytes < 0 ? 0 : budget.bytes) + " left under " + budget.source +
      "; fewer --threads, fewer datasets or genes, or more memory would let it run");
}

// Under an address-space limit (ulimit -v), whether the stacks of the threads the run starts beside
// the calling one fit; checked before the first of them starts, so that a run with far too many
// threads stops at once with the figures. Threads whose stacks fit but whose heaps do not still
// fail when they start, with the message of runOneInference.
Status checkThreadAddressSpace(int threads, double maxMemoryBytes) {
  if (threads <= 1) return Status::success();
  const MemoryBudget budget = currentMemoryBudget(maxMemoryBytes);
  if (!budget.known() || !budget.addressSpace) return Status::success();
  const double each = threadReservationBytes();
  const double needed = (threads - 1.0) * each;
  if (needed <= budget.bytes) return Status::success();
  return Status::outOfMemory(
      std::to_string(threads) + " threads: each of the " + std::to_string(threads - 1) +
      " threads a run starts beside its own reserves " + memoryText(each) +
      " of address space for its stack (its heap may take more), " + memoryText(needed) +
      " in all, more than the " +
      memoryText(budget.bytes < 0 ? 0 : budget.bytes) + " left under " + budget.source +
      "; fewer threads (--threads) or a larger limit would let the run go on");
}


// Every step of a run after the data file and the log are open. Owns every table of the run and
// hands each stage what it reads; fills in `summary` as it goes and, when `finalNetwork` is not
// null, copies the final network there (N x N, column-major) before the report frees it. Returns on
// the first error; the caller closes the log in every case.
Status runStages(DataFileReader& reader, const std::filesystem::path& dataFile,
                 const InferenceParameters& parameters, RunContext& context, RunSummary& summary,
                 std::vector<double>* finalNetwork) {
  auto stageStart = std::chrono::steady_clock::now();
  DataFileHeader header;
  Matrix priorLinks;
  StageReporter(context.observer, StageProgress::Stage::Reading, 0).report(0);
  if (Status status = reader.readHeader(header, priorLinks); !status.ok()) return status;
  // The full names of the names table beside the data file, checked against its header before
  // anything is computed: a table of another data file stops the run here.
  VariableLabels labels;
  if (Status status = readVariableLabels(dataFile, header, labels); !status.ok()) {
    return status;
  }
  context.fullNames = labels.fullNames;
  if (Status status = checkThreadAddressSpace(context.threadCount, context.maxMemoryBytes);
      !status.ok()) {
    return status;
  }
  // Names the reader had to cut to the same nine characters, and the like: the run goes on.
  if (context.warnings != nullptr) {
    for (const std::string& warning : reader.warnings()) context.warnings->warn(warning);
  }
  if (cancelRequested(context.observer)) return Status::cancelled();

  DatasetTables tables;
  if (Status status = readAndDecomposeDatasets(reader, header, priorLinks, context, tables);
      !status.ok()) {
    return status;
  }
  reader.close();
  const int datasets = tables.datasetCount();
  summary.stages.push_back({"datasets", lap(stageStart)});
  summary.declaredDatasetCount = header.declaredDatasetCount;
  summary.declaredExperimentCount = header.declaredExperimentCount;
  summary.datasetCount = datasets;
  summary.geneCount = header.geneCount;
  summary.inputCount = header.inputCount;
  std::vector<std::string> headings;
  for (int k = 0; k < datasets; ++k) {
    const std::string& marker = tables.markers[static_cast<std::size_t>(k)];
    summary.courses.push_back({.points = tables.experimentCounts[static_cast<std::size_t>(k)],
                               .nullSpaceDimension = tables.nullSpaceDims[static_cast<std::size_t>(k)],
                               .marker = marker});
    headings.push_back(timeCourseHeading(k + 1, marker));
  }
  context.courseHeadings = headings;

  summary.experimentCountMismatch =
      tables.experimentTotal != static_cast<double>(header.declaredExperimentCount);
  std::vector<double> weights;
  if (Status status = weighDatasets(tables, summary.experimentCountMismatch, context.log, weights);
      !status.ok()) {
    return status;
  }
  if (cancelRequested(context.observer)) return Status::cancelled();

  // The rates of the K blocks read fill M - K columns; a file with fewer blocks than its header
  // declares leaves fewer columns in the table than that, and only existing columns are read.
  const int rateColumns =
      std::min(header.declaredExperimentCount - datasets, tables.rates.columns());
  const int n = header.geneCount + header.inputCount;
  JointState state;
  state.geneCount = header.geneCount;
  state.variableCount = n;
  state.datasetCount = datasets;
  state.form = tables.form;
  summary.solver = tables.form;
  state.nullSpaceDims = std::move(tables.nullSpaceDims);
  state.rightSingularVectors = std::move(tables.rightSingularVectors);
  state.priorLinks = std::move(priorLinks);
  state.datasetNetworks = std::move(tables.particularNetworks);
  if (Status status = computeCoexpression(std::move(tables.expression), std::move(tables.rates),
                                          rateColumns, n, parameters, context,
                                          state.coexpressionMatrix);
      !status.ok()) {
    return status;
  }
  summary.stages.push_back({"coexpression", lap(stageStart)});
  report(context.observer, RunProgress{.stage = RunProgress::Stage::CoexpressionDone,
                                       .datasetCount = datasets});
  if (cancelRequested(context.observer)) return Status::cancelled();

  if (Status status = checkJointStageMemory(state, context.threadCount, context.maxMemoryBytes);
      !status.ok()) {
    return status;
  }
  JointResult joint;
  if (Status status = runJointRefinement(state, weights, parameters, context, joint);
      !status.ok()) {
    return status;
  }
  summary.stages.push_back({"joint", lap(stageStart)});
  summary.iterations = joint.iterationsRun;
  summary.initialObjective = joint.initialObjective;
  summary.objectives = joint.objectives;
  summary.finalObjective = joint.finalObjective;
  summary.programmesSolved = joint.programmesSolved;
  summary.resolvedProgrammes = joint.resolvedProgrammes;
  summary.keptRows = joint.keptRows;
  // What only the programmes read goes before the report adds its own matrices: at thousands of
  // genes each of these is hundreds of MB.
  state.passRows.clear();
  state.rightSingularVectors.clear();
  state.priorLinks.release();
  if (Status status = reportResults(joint, state.coexpressionMatrix, weights, labels.shortNames,
                                    header.geneCount, parameters, context, summary.linkCount);
      !status.ok()) {
    return status;
  }
  summary.stages.push_back({"results", lap(stageStart)});
  summary.variableNames = labels.fullNames;
  summary.namesTablePath = labels.tablePath;
  summary.namesTable = labels.tableDigest;
  if (finalNetwork != nullptr) {
    finalNetwork->assign(joint.finalNetwork.values().begin(), joint.finalNetwork.values().end());
  }
  // The networks are written; what is left to check is in the co-expression matrix and the log.
  joint.datasetNetworks.clear();
  joint.consensusNetwork.release();
  joint.finalNetwork.release();

  if (std::optional<std::string> problem =
          nonFiniteOutputMessage(state.coexpressionMatrix, context.log)) {
    return Status::notFinite(std::move(*problem));
  }
  context.log.logClosing();
  return Status::success();
}

}  // namespace

// One inference on the bytes `data`; with `leftOutBlock` > 0 as if that block of
// `leftOutExperiments` experiments were not in the data file, and then without run record or
// stability of its own.
RunOutcome runOneInference(const DataFileBytes& data, const RunRequest& request, int leftOutBlock,
                           int leftOutExperiments) {
  const InferenceParameters& parameters = request.parameters;
  const RunSettings& settings = request.settings;
  const std::string startedUtc = utcNow();
  const std::filesystem::path& dataFile = data.path;
  DataFileReader reader;
  reader.openBytes(data);
  if (leftOutBlock > 0) reader.leaveOut(leftOutBlock, leftOutExperiments);
  reader.limitMemory(settings.maxMemoryBytes);
  reader.countTablesFor(settings.solver);
  if (leftOutBlock == 0) {
    // Before the folder is touched (no lock, no staging folder): a run never writes over the file
    // it reads.
    const OpenedFileIdentity opened{.device = data.device, .inode = data.inode};
    if (Status clash = checkDataFileOutsideResults(dataFile, settings.outputDirectory, &opened);
        !clash.ok()) {
      return failure(clash);
    }
  }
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
  results.claimRunningLog();
  ProgrammeWorkspaces programmeWorkspaces;
  RunContext context{.log = log,
                     .outputDirectory = results.stagingDirectory(),
                     .dataFile = dataFile,
                     .threadCount = resolvedThreadCount(settings.threadCount),
                     .warnings = settings.warnings,
                     .observer = settings.observer,
                     .passSolver = settings.passSolver,
                     .pairScorer = settings.pairScorer,
                     .programmeWorkspaces = &programmeWorkspaces,
                     .allLinks = settings.allLinks,
                     .maxMemoryBytes = settings.maxMemoryBytes,
                     .solver = settings.solver};

  // The main run of a stability run keeps its final network for the leave-one-out stage.
  const bool stabilityAsked = settings.stability && leftOutBlock == 0;
  std::vector<double> finalNetwork;
  RunOutcome outcome;
  outcome.summary.threads = context.threadCount;
  try {
    outcome.status = runStages(reader, dataFile, parameters, context, outcome.summary,
                               stabilityAsked ? &finalNetwork : nullptr);
  } catch (const std::bad_alloc&) {
    outcome = failure(
        Status::outOfMemory("memory exhausted while running on " + dataFile.string()));
  } catch (const std::system_error& error) {
    // A thread the system would not start: a limit on processes, or on the address space, where
    // each thread's stack and heap reserve tens of MiB before they hold anything.
    std::string text;
    if (error.code() == std::errc::resource_unavailable_try_again) {
      text = "cannot run on " + dataFile.string() + ": ";
      text += std::string("the system refused to start a thread (") + error.what() +
              "); a limit on processes (ulimit -u) or on address space (ulimit -v, where every "
              "thread reserves its stack and heap) is reached: fewer threads (--threads) or a "
              "larger limit let the run go on";
    } else {
      text = "unexpected error while running on " + dataFile.string() + ": " + error.what();
    }
    outcome = failure(Status::unexpected(std::move(text)));
  } catch (const PassSolverFailure& error) {
    outcome = failure(Status::unexpected("the run on " + dataFile.string() +
                                         " stopped: " + error.what()));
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
    return failure(outcome.status);
  }
  if (const WriteStatus closed = log.close(); !closed.ok) {
    results.abandon();
    return failure(Status::fromWrite(closed));
  }
  if (leftOutBlock > 0) {
    const WriteStatus committed = results.commit(&lock);
    if (!committed.ok) return failure(Status::fromWrite(committed));
    return outcome;
  }
  const int courses = static_cast<int>(outcome.summary.courses.size());
  const bool stabilityRuns = stabilityAsked && courses >= 3;
  if (stabilityAsked && !stabilityRuns) {
    outcome.summary.stabilityNote =
        "stability needs at least 3 time courses (each of its runs leaves one out); " +
        dataFile.string() + " has " + std::to_string(courses) +
        ", so no GRN.stability.tsv was written";
  }
  // The run's own set goes in place first, its record saying that any stability figures are still
  // to come; the leave-one-out runs then add theirs.
  RunRecord record;
  Status recorded = Status::success();
  try {
    record = runRecordOf(data, request, outcome.summary, startedUtc);
    if (stabilityRuns) record.stabilityMissing = kStabilityPending;
    recorded = recordStagedFiles(record, results);
    if (recorded.ok()) {
      recorded = Status::fromWrite(writeRunRecordFile(results.stagingDirectory(), record));
    }
  } catch (const std::bad_alloc&) {
    recorded = Status::outOfMemory("memory exhausted while running on " + dataFile.string());
  } catch (const std::exception& error) {
    recorded = Status::unexpected("unexpected error while running on " + dataFile.string() +
                                  ": " + error.what());
  }
  if (!recorded.ok()) {
    results.abandon();
    return failure(recorded);
  }
  const WriteStatus committed = results.commit(&lock);
  if (settings.warnings != nullptr) {
    for (const std::string& warning : results.warnings()) settings.warnings->warn(warning);
  }
  if (!committed.ok) return failure(Status::fromWrite(committed));
  outcome.resultsWritten = true;
  if (record.dataFile) outcome.summary.dataFileSha256 = record.dataFile->sha256;
  if (settings.observer != nullptr) {
    settings.observer->onProgress(RunProgress{.stage = RunProgress::Stage::ResultsWritten,
                                              .datasetCount = outcome.summary.datasetCount});
  }
  if (stabilityRuns) addStability(data, request, finalNetwork, record, lock, outcome);
  return outcome;
}

RunOutcome runInference(const RunRequest& request) {
  if (Status status = request.validate(); !status.ok()) return failure(status);
  // Read whole and once: the run, its record's digest and its leave-one-out runs all take these
  // bytes, whatever happens to the file meanwhile. A data file that cannot be read (or a pipe that
  // nobody writes yet) leaves the output folder untouched.
  DataFileBytes data;
  const DataFileKinds kinds = request.settings.regularDataFileOnly ? DataFileKinds::regularOnly
                                                                  : DataFileKinds::anyReadable;
  if (Status status = readDataFileBytes(std::filesystem::path(request.dataFile), data, kinds);
      !status.ok()) {
    return failure(status);
  }
  if (request.settings.stability) {
    // Earlier versions ran the leave-one-out runs in the system's temporary folder, where a killed
    // run left them; those that nothing has touched for a day are cleared now.
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (!error) {
      (void)removeStaleTemporaryFolders(temporary, "kintrace-leave-one-out", std::chrono::hours(24));
    }
  }
  return runOneInference(data, request, 0, 0);
}

RunOutcome runInference(std::string_view dataFilePath, const InferenceParameters& parameters,
                        const RunSettings& settings) {
  return runInference(RunRequest{.dataFile = std::string(dataFilePath),
                                 .parameters = parameters,
                                 .settings = settings});
}

}  // namespace kintrace