#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/inference_parameters.h"
#include "engine/run_observer.h"
#include "numeric/numerical_warnings.h"

namespace kintrace {

class PassSolver;

// How and where a run works; every field has a usable default.
struct RunSettings {
  std::filesystem::path outputDirectory = ".";  // receives Kentrace.log, CC.dat, GRN.dat, GRN.dot,
                                                 // GRN.tsv, GRN.deviation.tsv
  int threadCount = 0;                           // 0: all cores
  NumericalWarningSink* warnings = nullptr;      // numerical warnings of the kernels
  RunObserver* observer = nullptr;               // progress, results and cancellation
  // Another run writing into outputDirectory: wait until it ends (true) or fail at once (false).
  bool waitForOutputFolder = false;
  std::function<void()> beforeWaiting;  // called once when the run starts waiting; may be empty
  // Solves the programmes of each joint pass (pass_solver.h), for instance across processes;
  // null: threadCount threads of this process.
  PassSolver* passSolver = nullptr;
};

enum class RunErrorKind {
  None,
  NotFinite,      // a number the run would write is NaN or infinite; no result was replaced
  Unexpected,     // the system refused something the run needs (a thread, for instance)
  BadDataFile,    // cannot open the data file, or its content breaks the format
  CannotWrite,    // an output file cannot be created or written
  OutOfMemory,    // an array could not be allocated
  Cancelled,      // the observer asked the run to stop (message "cancelled")
};

// Result of a run: on failure the kind and a message naming the file, the line, what was expected
// and what was found; on success a few summary figures.
struct RunOutcome {
  RunErrorKind error = RunErrorKind::None;
  std::string message;

  int datasetCount = 0;   // K
  int geneCount = 0;      // G
  int inputCount = 0;     // P
  int iterations = 0;     // joint iterations run
  double finalObjective = 0.0;
  int linkCount = 0;      // links of the gene block that reach the link threshold
  // Row programmes the tableau solver did not settle, solved again with GLPK (summed over the
  // passes), and how many of them had no feasible point, so that their row was kept.
  int resolvedProgrammes = 0;
  int keptRows = 0;
  bool experimentCountMismatch = false;

  bool ok() const { return error == RunErrorKind::None; }
};

// Runs one inference from the data file at `dataFilePath` (trailing blanks ignored) with
// `parameters`: reads and decomposes every dataset, scores co-expression, refines the joint network
// and leaves Kentrace.log, CC.dat, GRN.dat, GRN.dot, GRN.tsv and GRN.deviation.tsv in
// settings.outputDirectory.
// Results are identical whatever settings.threadCount is.
//
// The data file is opened before anything in the output folder is touched. The run then takes the
// folder's lock (OutputFolderLock; see settings.waitForOutputFolder), writes its log as
// Kentrace.running.log and its result files aside, and puts the whole set in place only when the
// run has succeeded and every number in it is finite (ResultSet). On error or cancellation, and
// when the process is killed, the earlier run's files stay exactly as they were; on error the log, ending with the
// record of the message that stopped the run, is kept as Kentrace.failed.log.
RunOutcome runInference(std::string_view dataFilePath, const InferenceParameters& parameters,
                        const RunSettings& settings = {});

}  // namespace kintrace
