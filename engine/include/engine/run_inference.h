#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/inference_parameters.h"
#include "engine/run_observer.h"
#include "engine/solver_choice.h"
#include "numeric/numerical_warnings.h"
#include "output/status.h"

namespace kintrace {

class PassSolver;

// How and where a run works; every field has a usable default.
struct RunSettings {
  std::filesystem::path outputDirectory = ".";  // receives the result files (resultFileNames,
                                                 // output/file_formats.h) and run.json
  int threadCount = 0;                           // 0: one per usable processor (affinity)
  NumericalWarningSink* warnings = nullptr;      // numerical warnings of the kernels
  RunObserver* observer = nullptr;               // progress, results and cancellation
  // Another run writing into outputDirectory: wait up to this long for it to end (zero: fail at
  // once), then fail naming it.
  std::chrono::milliseconds outputFolderWait{0};
  // The most memory the run may use in all, in bytes (0: only the system's limits). The reader's
  // header check and the check before the joint stage compare their estimates with the smallest of
  // this and the system's limits (cgroup, RLIMIT_AS, RLIMIT_DATA, available memory); over it the
  // run stops with OutOfMemory naming both figures.
  double maxMemoryBytes = 0.0;
  std::function<void()> beforeWaiting;  // called once when the run starts waiting; may be empty
  // Solves the programmes of each joint pass (pass_solver.h), for instance across processes;
  // null: threadCount threads of this process.
  PassSolver* passSolver = nullptr;
  // The form of the row programmes (solver_choice.h); RunOutcome::solver says which one ran.
  SolverChoice solver = SolverChoice::automatic;

  // Who asked for the run, as run.json records it: the front end's name, its command-line
  // arguments (after the program name) and the MPI ranks that share the passes.
  std::string program = "kintrace";
  std::vector<std::string> arguments;
  int mpiRanks = 1;
  // GRN.timecourses.tsv lists every link of the network, not only those that reach the link
  // threshold.
  bool allLinks = false;
  // With K >= 3 time courses, also runs the inference K more times on the same bytes, each without
  // one time course (one after another, each on threadCount threads of this process), and adds
  // GRN.stability.tsv to the set: per link, the share of those runs whose network keeps it (the
  // final weight's sign and a magnitude that reaches the link threshold). The other files are the
  // same bytes with or without it. The run's own set is put in place first, its run.json saying
  // that the stability figures are still to come ("stability_missing"); GRN.stability.tsv and a
  // run.json that lists it follow when the leave-one-out runs succeed. When they are stopped or
  // fail, the run's set stays, run.json says why the figures are missing, and the outcome is the
  // stage's failure with resultsWritten set. With fewer time courses RunOutcome::stabilityNote
  // says why nothing was done.
  bool stability = false;
};

// Result of a run: its status and, on success, a few summary figures. A failed run's status is
// BadDataFile (the data file cannot be opened, or its content breaks the format), CannotWrite (an
// output file cannot be created or written), OutOfMemory, NotFinite (a number the run would write
// is NaN or infinite; no result was replaced), Unexpected (the system refused something the run
// needs, a thread for instance) or Cancelled (the observer asked the run to stop), with a message
// naming the file, the line, what was expected and what was found.
struct RunOutcome {
  Status status;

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
  ProgrammeForm solver = ProgrammeForm::tableau;  // the form every programme of the run was solved in
  int leaveOneOutRuns = 0;     // runs behind GRN.stability.tsv; 0 when it was not written
  // Why a run asked for stability wrote none, and what stands in the folder; empty otherwise.
  std::string stabilityNote;
  std::string dataFileSha256;  // of the bytes the run read, as run.json records it
  // The run's own set is in place in the output folder. Set on success, and on a failed or stopped
  // stability stage, whose status is then the failure while the results stand.
  bool resultsWritten = false;

  bool ok() const { return status.ok(); }
};

// Runs one inference from the data file at `dataFilePath` (taken as given, blanks included) with
// `parameters`: reads and decomposes every dataset, scores co-expression, refines the joint network
// and leaves Kentrace.log, CC.dat, GRN.dat, GRN.dot, GRN.tsv, GRN.deviation.tsv,
// GRN.timecourses.tsv, run.json (and GRN.stability.tsv when settings.stability asks for it) in
// settings.outputDirectory.
// Results are identical whatever settings.threadCount is.
//
// The data file is read whole before anything in the output folder is touched, and the run refuses
// (BadDataFile, nothing touched) when the data file is, by identity, a file that a run into the
// folder writes over or removes (checkDataFileOutsideResults). The run then takes the
// folder's lock (OutputFolderLock; see settings.outputFolderWait), writes its log as
// Kentrace.running.log and its result files aside, and puts the whole set in place only when the
// run has succeeded and every number in it is finite (ResultSet). On error or cancellation, and
// when the process is killed, the earlier run's files stay exactly as they were; on error the log, ending with the
// record of the message that stopped the run, is kept as Kentrace.failed.log.
RunOutcome runInference(std::string_view dataFilePath, const InferenceParameters& parameters,
                        const RunSettings& settings = {});

}  // namespace kintrace
