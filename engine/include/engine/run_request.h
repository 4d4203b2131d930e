#pragma once

// What a front end asks of a run: the data file, the three parameters and how and where the run
// works. Every front end (the command line, the MPI program, Python, the window) builds one
// RunRequest and lets the engine check it; a field added here reaches every front end, the
// leave-one-out runs and the MPI ranks' agreement without a copy of its own.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/inference_parameters.h"
#include "engine/run_observer.h"
#include "engine/solver_choice.h"
#include "numeric/numerical_warnings.h"
#include "output/status.h"

namespace kintrace {

class PairScorer;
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
  // Scores the gene pairs of the co-expression stage (pair_scorer.h), for instance across
  // processes; null: threadCount threads of this process.
  PairScorer* pairScorer = nullptr;
  // The form of the row programmes (solver_choice.h); RunSummary::solver says which one ran.
  SolverChoice solver = SolverChoice::automatic;

  // Who asked for the run, as run.json records it: the front end's name, its command-line
  // arguments (after the program name) and the MPI ranks that share the passes.
  std::string program = "kintrace";
  std::vector<std::string> arguments;
  int mpiRanks = 1;
  // The data file (and a names table beside it) is a private copy that the front end wrote from
  // time courses it holds in memory and removes after the run (Python's and R's infer on time
  // courses): run.json then names no path for them, only the size and SHA-256 of the bytes read,
  // rather than a path that no longer leads anywhere.
  bool dataFileIsPrivateCopy = false;
  // The data file must be a regular file, checked on the descriptor the run reads
  // (DataFileKinds::regularOnly): for front ends whose run works on a thread that a FIFO would
  // hold in open() beyond the reach of a stop (the window, Python, R). The command line reads a
  // pipe too.
  bool regularDataFileOnly = false;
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
  // stage's failure with resultsWritten set. With fewer time courses RunSummary::stabilityNote
  // says why nothing was done.
  bool stability = false;
};

// The longest wait for another run in the output folder a request may ask for: ten years, far
// beyond any run, and small enough to count in milliseconds.
inline constexpr double longestOutputFolderWaitSeconds = 10.0 * 365 * 24 * 3600;

// `seconds` as the wait of RunSettings::outputFolderWait (rounded up to the millisecond), or nothing
// when it is not a number from 0 to longestOutputFolderWaitSeconds.
std::optional<std::chrono::milliseconds> outputFolderWaitOf(double seconds);

// One run as a front end asks for it.
struct RunRequest {
  std::string dataFile;  // taken as given, blanks included
  InferenceParameters parameters;
  RunSettings settings;

  // The first field that cannot run, in this order: a parameter that is not a finite number
  // ("Lambda nan is not a finite number"; BadRequest), an output folder that is empty, missing or
  // not a folder (CannotWrite, "output directory X does not exist"), then as BadRequest a
  // wait outside 0 to longestOutputFolderWaitSeconds, a memory limit that is negative or not
  // finite, a negative thread count, a solver choice that is none of SolverChoice's. Parameters
  // outside their meaningful range pass (parameter_ranges.h warns).
  Status validate() const;

  // The same run without time course `leftOut`, written into `scratch`: every setting kept but
  // those that belong to the run's own set (its record, its stability stage, the complete
  // time-course table, the wait for the folder), warnings and progress going to the given sinks.
  RunRequest leaveOneOut(const std::filesystem::path& scratch, NumericalWarningSink* warnings,
                         RunObserver* observer) const;

  // The fields that decide what a run does and writes, as text (the parameters and limits to the
  // bit): two requests of the same identity run the same inference into the same folder. Threads,
  // the sinks and who asked (program, arguments, ranks) are not part of it.
  std::string identity() const;
};

}  // namespace kintrace
