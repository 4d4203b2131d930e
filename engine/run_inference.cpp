// The skeleton of one run: the data file opened, the output folder locked and the run's result set
// begun, the data file read block by block with each block decomposed as soon as it is read, the
// dataset weights, then the co-expression, joint and report stages in that order, the check that
// every number written is finite, the closing record, and the result set put in place.
#include "engine/run_inference.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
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
#include "engine/link_support.h"
#include "engine/parallel_for.h"
#include "engine/pass_solver.h"
#include "engine/programme_form.h"
#include "engine/report_results.h"
#include "engine/run_context.h"
#include "engine/stage_reporter.h"
#include "engine/stale_temporary_folders.h"
#include "kintrace_version.h"
#include "numeric/vector_kernel_choice.h"
#include "output/network_table_file.h"
#include "output/output_lock.h"
#include "output/result_set.h"
#include "output/run_log.h"
#include "output/run_record_file.h"
#include "output/sha256.h"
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

// What a successful run knows beyond its outcome, for the run record and the leave-one-out runs.
struct RunDetails {
  int declaredDatasetCount = 0;  // K0
  int declaredExperimentCount = 0;  // M
  std::vector<RecordedTimeCourse> courses;
  std::vector<std::string> names;  // the full names, as the table outputs carry them
  std::optional<std::filesystem::path> namesTablePath;
  std::optional<FileDigest> namesTable;
  std::vector<double> finalNetwork;  // N x N, column-major
  double initialObjective = 0.0;
  std::vector<double> objectives;
  int programmesSolved = 0;
  std::vector<RecordedStage> stages;
};

// Seconds since `start`, and `start` moved on to now.
double lap(std::chrono::steady_clock::time_point& start) {
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::duration<double> seconds = now - start;
  start = now;
  return seconds.count();
}

// Every step of a run after the data file and the log are open. Owns every table of the run and
// hands each stage what it reads. Returns on the first error; the caller closes the log in every
// case.
RunOutcome runStages(DataFileReader& reader, const std::filesystem::path& dataFile,
                     const InferenceParameters& parameters, RunContext& context,
                     RunDetails& details) {
  auto stageStart = std::chrono::steady_clock::now();
  DataFileHeader header;
  Matrix priorLinks;
  StageReporter(context.observer, StageProgress::Stage::Reading, 0).report(0);
  if (Status status = reader.readHeader(header, priorLinks); !status.ok()) return failure(status);
  // The full names of the names table beside the data file, checked against its header before
  // anything is computed: a table of another data file stops the run here.
  VariableLabels labels;
  if (Status status = readVariableLabels(dataFile, header, labels); !status.ok()) {
    return failure(status);
  }
  context.fullNames = labels.fullNames;
  if (Status status = checkThreadAddressSpace(context.threadCount, context.maxMemoryBytes);
      !status.ok()) {
    return failure(status);
  }
  // Names the reader had to cut to the same nine characters, and the like: the run goes on.
  if (context.warnings != nullptr) {
    for (const std::string& warning : reader.warnings()) context.warnings->warn(warning);
  }
  if (cancelRequested(context.observer)) return failure(Status::cancelled());

  DatasetTables tables;
  if (Status status = readAndDecomposeDatasets(reader, header, priorLinks, context, tables);
      !status.ok()) {
    return failure(status);
  }
  reader.close();
  const int datasets = tables.datasetCount();
  details.stages.push_back({"datasets", lap(stageStart)});
  details.declaredDatasetCount = header.declaredDatasetCount;
  details.declaredExperimentCount = header.declaredExperimentCount;
  std::vector<std::string> headings;
  for (int k = 0; k < datasets; ++k) {
    const std::string& marker = tables.markers[static_cast<std::size_t>(k)];
    details.courses.push_back({.points = tables.experimentCounts[static_cast<std::size_t>(k)],
                               .nullSpaceDimension = tables.nullSpaceDims[static_cast<std::size_t>(k)],
                               .marker = marker});
    headings.push_back(timeCourseHeading(k + 1, marker));
  }
  context.courseHeadings = headings;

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
  state.form = tables.form;
  outcome.solver = tables.form;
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
  details.stages.push_back({"coexpression", lap(stageStart)});
  report(context.observer, RunProgress{.stage = RunProgress::Stage::CoexpressionDone,
                                       .datasetCount = datasets});
  if (cancelRequested(context.observer)) return failure(Status::cancelled());

  if (Status status = checkJointStageMemory(state, context.threadCount, context.maxMemoryBytes);
      !status.ok()) {
    return failure(status);
  }
  JointResult joint;
  if (Status status = runJointRefinement(state, weights, parameters, context, joint);
      !status.ok()) {
    return failure(status);
  }
  details.stages.push_back({"joint", lap(stageStart)});
  // What only the programmes read goes before the report adds its own matrices: at thousands of
  // genes each of these is hundreds of MB.
  state.passRows.clear();
  state.rightSingularVectors.clear();
  state.priorLinks.release();
  if (Status status = reportResults(joint, state.coexpressionMatrix, weights, labels.shortNames,
                                    header.geneCount, parameters, context, outcome.linkCount);
      !status.ok()) {
    return failure(status);
  }
  details.stages.push_back({"results", lap(stageStart)});
  details.names = labels.fullNames;
  details.namesTablePath = labels.tablePath;
  details.namesTable = labels.tableDigest;
  details.finalNetwork.assign(joint.finalNetwork.values().begin(),
                              joint.finalNetwork.values().end());
  details.initialObjective = joint.initialObjective;
  details.objectives = joint.objectives;
  details.programmesSolved = joint.programmesSolved;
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

// The moment as run.json writes it: ISO 8601 in UTC, to the second.
std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// The vector kernel the numeric library runs now. The run record asks here and nowhere else.
std::string vectorKernelInUse() { return std::string(vectorKernelName(activeVectorKernel())); }

// Takes a leave-one-out run's final network and passes the outer observer's stop requests on.
class LeaveOneOutObserver : public RunObserver {
 public:
  explicit LeaveOneOutObserver(const RunObserver* outer) : outer_(outer) {}
  void onProgress(const RunProgress& /*progress*/) override {}
  void onResults(const RunResultsView& results) override {
    finalNetwork.assign(results.finalNetwork.begin(), results.finalNetwork.end());
  }
  bool cancelRequested() const override { return kintrace::cancelRequested(outer_); }

  std::vector<double> finalNetwork;

 private:
  const RunObserver* outer_;
};

// Passes a leave-one-out run's warnings on, saying which run they come from.
class LeaveOneOutWarnings : public NumericalWarningSink {
 public:
  LeaveOneOutWarnings(NumericalWarningSink* outer, int leftOut) : outer_(outer), leftOut_(leftOut) {}
  void warn(std::string_view message) override {
    if (outer_ == nullptr) return;
    outer_->warn("leave-one-out run without time course " + std::to_string(leftOut_) + ": " +
                 std::string(message));
  }

 private:
  NumericalWarningSink* outer_;
  int leftOut_;
};

RunOutcome runOneInference(const DataFileBytes& data, const InferenceParameters& parameters,
                           const RunSettings& settings, int leftOutBlock, int leftOutExperiments);

// Runs the inference once without each time course of the run that `details` describes, on the
// bytes that run read, each in `scratch` (a folder of its own, emptied by the caller), and sets
// `stability` (N x N, column-major) to the share of those runs whose final network keeps each link
// of the run's own. `finished` counts the runs done, for the message of a stop.
Status leaveOneOutStability(const DataFileBytes& data, const InferenceParameters& parameters,
                            const RunSettings& settings, const RunDetails& details,
                            const std::filesystem::path& scratch, std::vector<double>& stability,
                            int& finished) {
  const int courses = static_cast<int>(details.courses.size());
  std::vector<std::vector<double>> networks;
  const auto start = std::chrono::steady_clock::now();
  finished = 0;
  if (settings.observer != nullptr) settings.observer->onLeaveOneOutProgress(0, courses, -1.0);
  for (int left = 1; left <= courses; ++left) {
    LeaveOneOutObserver observer(settings.observer);
    LeaveOneOutWarnings warnings(settings.warnings, left);
    RunSettings single;
    single.outputDirectory = scratch;
    single.threadCount = settings.threadCount;
    // The programmes of every leave-one-out run go where those of the main run went (to the
    // ranks of an MPI job, say).
    single.passSolver = settings.passSolver;
    single.maxMemoryBytes = settings.maxMemoryBytes;
    single.solver = settings.solver;
    single.warnings = &warnings;
    single.observer = &observer;
    const RunOutcome outcome =
        runOneInference(data, parameters, single, left,
                        details.courses[static_cast<std::size_t>(left - 1)].points);
    if (outcome.status.kind() == StatusKind::Cancelled) return outcome.status;
    const std::string run = "the run without time course " + std::to_string(left);
    if (!outcome.ok()) {
      return Status::unexpected(run + " failed: " + outcome.status.message());
    }
    if (observer.finalNetwork.size() != details.finalNetwork.size()) {
      return Status::unexpected(run + " has a network of another size");
    }
    networks.push_back(std::move(observer.finalNetwork));
    finished = left;
    if (settings.observer != nullptr) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      settings.observer->onLeaveOneOutProgress(left, courses,
                                               elapsed.count() / left * (courses - left));
    }
  }
  std::vector<std::span<const double>> views(networks.begin(), networks.end());
  const std::vector<int> kept =
      linkSupport(details.finalNetwork, views, parameters.linkStrengthThreshold);
  stability.assign(kept.size(), 0.0);
  for (std::size_t at = 0; at < kept.size(); ++at) {
    stability[at] = static_cast<double>(kept[at]) / courses;
  }
  return Status::success();
}

// The data file as run.json names it: absolute, and its digest of the bytes the run read.
FileDigest digestOfBytes(const DataFileBytes& data) {
  return FileDigest{.size = data.bytes->size(), .sha256 = sha256Hex(*data.bytes)};
}

// The run record of a successful run, without its list of files.
RunRecord runRecordOf(const DataFileBytes& data, const InferenceParameters& parameters,
                      const RunSettings& settings, const RunContext& context,
                      const RunDetails& details, const RunOutcome& outcome,
                      const std::string& startedUtc) {
  RunRecord record;
  record.version = KINTRACE_VERSION;
  record.program = settings.program;
  record.arguments = settings.arguments;
  record.startedUtc = startedUtc;
  record.finishedUtc = utcNow();
  record.host = hostName();
  record.threads = context.threadCount;
  record.mpiRanks = settings.mpiRanks;
  record.vectorKernel = vectorKernelInUse();
  record.solver = std::string(programmeFormName(outcome.solver));
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(data.path, error);
  record.dataFilePath = (error ? data.path : absolute.lexically_normal()).string();
  record.dataFile = digestOfBytes(data);
  record.declaredDatasets = details.declaredDatasetCount;
  record.genes = outcome.geneCount;
  record.inputs = outcome.inputCount;
  record.declaredExperiments = details.declaredExperimentCount;
  record.timeCourses = details.courses;
  if (details.namesTablePath) {
    std::filesystem::path table = std::filesystem::absolute(*details.namesTablePath, error);
    record.namesTablePath =
        (error ? *details.namesTablePath : table.lexically_normal()).string();
    record.namesTable = details.namesTable;
  }
  record.lambda = parameters.lambda;
  record.linkThreshold = parameters.linkStrengthThreshold;
  record.coexpressionThreshold = parameters.coexpressionThreshold;
  record.iterations = outcome.iterations;
  record.initialObjective = details.initialObjective;
  record.objectives = details.objectives;
  record.programmesSolved = details.programmesSolved;
  record.programmesResolved = outcome.resolvedProgrammes;
  record.rowsKept = outcome.keptRows;
  record.stages = details.stages;
  record.leaveOneOutRuns = outcome.leaveOneOutRuns;
  record.allLinks = settings.allLinks;
  return record;
}

// Adds the result file `name` at `path` to the record's list, when it is a regular file.
Status recordFile(RunRecord& record, const char* name, const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
    return Status::success();
  }
  std::optional<FileDigest> digest = digestOfFile(path);
  if (!digest) return Status::cannotWrite("cannot read " + path.string() + " back for run.json");
  record.files.push_back({.name = name, .digest = std::move(*digest)});
  return Status::success();
}

// Lists every result file of `results`' staging folder (and its running log) in `record`.
Status recordStagedFiles(RunRecord& record, const ResultSet& results) {
  for (const char* name : resultFileNames) {
    const std::filesystem::path path = std::string_view(name) == runLogFileName
                                           ? results.runningLogPath()
                                           : results.stagingDirectory() / name;
    if (Status status = recordFile(record, name, path); !status.ok()) return status;
  }
  return Status::success();
}

// What run.json of a run put in place before its leave-one-out runs says while they run; it stays
// when the process is killed during them.
constexpr const char* kStabilityPending =
    "the leave-one-out runs had not finished when this record was written: they were still "
    "under way, or the run was killed during them";

// The leave-one-out stage of a run whose own set is already in place in settings.outputDirectory
// (under `lock`, still held): runs it in a scratch folder inside a staging folder of its own, then
// adds GRN.stability.tsv and a run.json that lists it to the set; when the stage is stopped or
// fails, replaces run.json with one that says why the stability figures are missing. The
// outcome's status is the stage's; its stabilityNote says what is on disk.
void addStability(const DataFileBytes& data, const InferenceParameters& parameters,
                  const RunSettings& settings, const RunDetails& details, RunRecord record,
                  const OutputFolderLock& lock, RunOutcome& outcome) {
  const int courses = static_cast<int>(details.courses.size());
  auto stageStart = std::chrono::steady_clock::now();
  const auto report = [&settings](std::string_view notice) {
    if (settings.warnings != nullptr) settings.warnings->warn(notice);
  };
  ResultSet addition(settings.outputDirectory, ResultSet::Scope::Addition);
  const Status staged = Status::fromWrite(addition.prepare(report));
  Status stage = staged;
  std::filesystem::path scratch;
  if (stage.ok()) stage = Status::fromWrite(addition.createScratchDirectory(scratch));
  std::vector<double> stability;
  int finished = 0;
  if (stage.ok()) {
    try {
      stage = leaveOneOutStability(data, parameters, settings, details, scratch, stability,
                                   finished);
      if (stage.ok()) {
        stage = Status::fromWrite(writeLinkStabilityFile(
            addition.stagingDirectory(), details.names, stability,
            outcome.geneCount + outcome.inputCount));
      }
    } catch (const std::bad_alloc&) {
      stage = Status::outOfMemory("memory exhausted during the leave-one-out runs on " +
                                  data.path.string());
    } catch (const std::exception& error) {
      stage = Status::unexpected("unexpected error during the leave-one-out runs on " +
                                 data.path.string() + ": " + error.what());
    }
  }
  const std::string folder = settings.outputDirectory.string();
  const std::string done = std::to_string(finished) + " of " + std::to_string(courses);
  if (stage.ok()) {
    record.stabilityMissing.clear();
    record.leaveOneOutRuns = courses;
    record.stages.push_back({"leave_one_out", lap(stageStart)});
    stage = recordFile(record, linkStabilityFileName,
                       addition.stagingDirectory() / linkStabilityFileName);
  } else if (stage.kind() == StatusKind::Cancelled) {
    record.stabilityMissing = "the leave-one-out runs were stopped after " + done +
                              " had finished, so no GRN.stability.tsv was written";
  } else {
    record.stabilityMissing = "the leave-one-out runs failed after " + done +
                              " had finished: " + stage.message();
  }
  record.finishedUtc = utcNow();
  Status placed = staged;
  if (placed.ok()) {
    placed = Status::fromWrite(writeRunRecordFile(addition.stagingDirectory(), record));
  }
  if (placed.ok()) placed = Status::fromWrite(addition.commit(&lock));
  if (settings.warnings != nullptr) {
    for (const std::string& warning : addition.warnings()) settings.warnings->warn(warning);
  }
  if (stage.ok() && placed.ok()) {
    outcome.leaveOneOutRuns = courses;
    return;
  }
  // The run's own results stand in every case below; the messages say what is missing.
  const std::string inPlace = "the results of the run are in place in " + folder +
                              ", without GRN.stability.tsv";
  if (!stage.ok()) {
    const std::string recorded =
        placed.ok() ? std::string("run.json says why")
                    : "run.json still says the leave-one-out runs had not finished (" +
                          placed.message() + ")";
    if (stage.kind() == StatusKind::Cancelled) {
      outcome.status = stage;
      outcome.stabilityNote = "the leave-one-out runs were stopped after " + done + " had "
                              "finished; " + inPlace + "; " + recorded;
    } else {
      outcome.status = stage.withMessage("the leave-one-out runs failed after " + done +
                                         " had finished: " + stage.message() + "; " + inPlace +
                                         "; " + recorded);
      outcome.stabilityNote = outcome.status.message();
    }
    return;
  }
  outcome.status = placed.withMessage("cannot put GRN.stability.tsv in place: " +
                                      placed.message() + "; " + inPlace +
                                      ", and its run.json says the leave-one-out runs had not "
                                      "finished");
  outcome.stabilityNote = outcome.status.message();
}

// One inference on the bytes `data`; with `leftOutBlock` > 0 as if that block of
// `leftOutExperiments` experiments were not in the data file, and then without run record or
// stability of its own.
RunOutcome runOneInference(const DataFileBytes& data, const InferenceParameters& parameters,
                           const RunSettings& settings, int leftOutBlock, int leftOutExperiments) {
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
                     .programmeWorkspaces = &programmeWorkspaces,
                     .allLinks = settings.allLinks,
                     .maxMemoryBytes = settings.maxMemoryBytes,
                     .solver = settings.solver};

  RunOutcome outcome;
  RunDetails details;
  try {
    outcome = runStages(reader, dataFile, parameters, context, details);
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
    return outcome;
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
  const int courses = static_cast<int>(details.courses.size());
  const bool stabilityRuns = settings.stability && courses >= 3;
  if (settings.stability && !stabilityRuns) {
    outcome.stabilityNote =
        "stability needs at least 3 time courses (each of its runs leaves one out); " +
        dataFile.string() + " has " + std::to_string(courses) +
        ", so no GRN.stability.tsv was written";
  }
  // The run's own set goes in place first, its record saying that any stability figures are still
  // to come; the leave-one-out runs then add theirs.
  RunRecord record;
  Status recorded = Status::success();
  try {
    record = runRecordOf(data, parameters, settings, context, details, outcome, startedUtc);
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
  if (record.dataFile) outcome.dataFileSha256 = record.dataFile->sha256;
  if (settings.observer != nullptr) {
    settings.observer->onProgress(RunProgress{.stage = RunProgress::Stage::ResultsWritten,
                                              .datasetCount = outcome.datasetCount});
  }
  if (stabilityRuns) addStability(data, parameters, settings, details, record, lock, outcome);
  return outcome;
}

}  // namespace

RunOutcome runInference(std::string_view dataFilePath, const InferenceParameters& parameters,
                        const RunSettings& settings) {
  // Read whole and once: the run, its record's digest and its leave-one-out runs all take these
  // bytes, whatever happens to the file meanwhile. A data file that cannot be read (or a pipe that
  // nobody writes yet) leaves the output folder untouched.
  DataFileBytes data;
  if (Status status = readDataFileBytes(std::filesystem::path(dataFilePath), data); !status.ok()) {
    return failure(status);
  }
  if (settings.stability) {
    // Earlier versions ran the leave-one-out runs in the system's temporary folder, where a killed
    // run left them; those that nothing has touched for a day are cleared now.
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (!error) {
      (void)removeStaleTemporaryFolders(temporary, "kintrace-leave-one-out", std::chrono::hours(24));
    }
  }
  return runOneInference(data, parameters, settings, 0, 0);
}

}  // namespace kintrace
