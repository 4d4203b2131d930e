// The infer subcommand: runs one inference on a data file and reports where the results went.
#include "infer_command.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "engine/inference_parameters.h"
#include "engine/parameter_ranges.h"
#include "engine/pass_estimate.h"
#include "engine/progress_text.h"
#include "engine/run_inference.h"
#include "engine/run_observer.h"
#include "engine/text_input.h"
#include "numeric/numerical_warnings.h"
#include "output/graph_file.h"
#include "output/matrix_files.h"
#include "output/network_table_file.h"
#include "output/number_text.h"
#include "output/run_log.h"
#include "output/file_formats.h"

namespace kintrace::cli {

namespace {

// Progress and numerical warnings on stderr. On a terminal the progress is one line redrawn in
// place; otherwise each step is a line of its own. A warning first ends a redrawn line so that it
// stands on a line of its own.
class StderrReporter : public RunObserver, public NumericalWarningSink {
 public:
  // The terminal test is made once, here, and decides between redrawing and separate lines for the
  // whole run. Redirecting stderr to a file therefore gives plain lines without carriage returns.
  explicit StderrReporter(bool showProgress)
      : showProgress_(showProgress), terminal_(::isatty(STDERR_FILENO) == 1) {}

  void onProgress(const RunProgress& progress) override {
    if (showProgress_) show(progressText(progress));
  }

  // Every stage with its time left. Steps that come many times a second (gene pairs, programmes)
  // are shown at most a few times a second on a terminal and every ten seconds otherwise, the
  // first and the last of a stage always.
  void onStage(const StageProgress& progress) override {
    if (!showProgress_) return;
    if (progress.stage == StageProgress::Stage::Programmes) pass_.start(progress.iteration);
    if (!due(progress.done == 0 || progress.done == progress.total)) return;
    show(stageProgressText(progress));
  }

  void onProgrammeSolved(int solved, int count) override {
    if (!showProgress_ || !due(solved == count)) return;
    show(pass_.text(solved, count));
  }

  // A line of its own for each leave-one-out run, also on a terminal.
  void onLeaveOneOutProgress(int done, int count, double secondsLeft) override {
    if (!showProgress_) return;
    endLine();
    std::cerr << leaveOneOutText(done, count, secondsLeft) << '\n';
  }

  void warn(std::string_view message) override {
    endLine();
    std::cerr << "warning: " << message << '\n';
  }

  // Shows one step: redrawn in place on a terminal, a line of its own otherwise.
  void show(std::string text) {
    if (terminal_) {
      // Pad to the length of the previous text so that none of it stays visible.
      const std::size_t shown = text.size();
      if (text.size() < lineLength_) text.append(lineLength_ - text.size(), ' ');
      std::cerr << '\r' << text << std::flush;
      lineLength_ = shown;
      lineOpen_ = true;
    } else {
      std::cerr << text << '\n';
    }
  }

  // Whether a frequent step is to be shown now (`always`: a stage's first or last step).
  bool due(bool always) {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> since = now - lastShown_;
    if (!always && since.count() < (terminal_ ? 0.25 : 10.0)) return false;
    lastShown_ = now;
    return true;
  }

  // Ends a redrawn progress line, if one is showing.
  void endLine() {
    // Safe to repeat: the newline is written only while a redrawn line is open. Resetting the
    // length matters because the next progress text starts on a fresh line, where there is nothing
    // to cover.
    if (lineOpen_) std::cerr << '\n';
    lineOpen_ = false;
    lineLength_ = 0;
  }

 private:
  bool showProgress_;
  bool terminal_;
  bool lineOpen_ = false;
  std::size_t lineLength_ = 0;
  std::chrono::steady_clock::time_point lastShown_{};
  ProgrammePassClock pass_;
};

// Refuses a number that is not finite ("nan", "inf", "1e999"): the parameters weigh and compare
// links, and NaN or infinity would make every comparison false or every sum infinite.
const CLI::Validator finiteNumber(
    [](std::string& text) -> std::string {
      double value = 0.0;
      if (!CLI::detail::lexical_cast(text, value) || std::isfinite(value)) return {};
      return "Value " + text + " is not a finite number";
    },
    "FINITE");

// A memory size: a whole number of bytes, or one followed by K, M, G or T (powers of 1024, an
// optional "iB" or "B" after the letter). Returns 0 for text that is not one.
double memorySizeBytes(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) {
    ++digits;
  }
  if (digits == 0 || digits > 15) return 0.0;
  double bytes = std::stod(text.substr(0, digits));
  const std::string unit = text.substr(digits);
  static const std::string letters = "KMGT";
  if (unit.empty()) return bytes;
  const std::size_t power = letters.find(static_cast<char>(std::toupper(
      static_cast<unsigned char>(unit[0]))));
  const std::string rest = unit.substr(1);
  if (power == std::string::npos || !(rest.empty() || rest == "B" || rest == "iB")) return 0.0;
  for (std::size_t step = 0; step <= power; ++step) bytes *= 1024.0;
  return bytes;
}

const CLI::Validator memorySize(
    [](std::string& text) -> std::string {
      if (memorySizeBytes(text) > 0.0) return {};
      return "Value " + text + " is not a memory size (bytes, or a number and K, M, G or T)";
    },
    "SIZE");

int exitStatusFor(StatusKind kind) {
  const bool badInput = kind == StatusKind::BadDataFile || kind == StatusKind::BadRequest;
  return badInput ? exitBadInput : exitFailure;
}

}  // namespace

namespace {

std::string megabytes(std::uint64_t bytes) {
  return fixedNumberText(static_cast<double>(bytes) / 1e6, 1) + " MB";
}

// The files a run put in place, in the order of resultFileNames and then run.json, comma-separated:
// those written on request only when the run wrote them (GRN.stability.tsv: its leave-one-out runs).
std::string summaryFileList(const RunSummary& summary) {
  std::string list;
  for (const char* name : resultFileNames) {
    if (writtenOnlyOnRequest(name) && summary.leaveOneOutRuns == 0) continue;
    list += name;
    list += ", ";
  }
  return list + runRecordFileName;
}

// What a finished run put in place, on standard output: the figures of its summary, the folder
// (`shownDirectory`) with its files, and the data file's digest.
void printRunSummary(const RunSummary& summary, const std::filesystem::path& shownDirectory) {
  const int inputs = summary.inputCount;
  std::cout << "Datasets: " << summary.datasetCount << " (" << summary.geneCount << " genes, "
            << inputs << (inputs == 1 ? " input row" : " input rows") << ")\n"
            << "Joint iterations: " << summary.iterations << '\n'
            << "Solver: " << programmeFormName(summary.solver) << '\n'
            << "Links: " << summary.linkCount << '\n'
            << "Programmes re-solved: " << summary.resolvedProgrammes
            << " (rows kept for want of a feasible point: " << summary.keptRows << ")\n"
            << "Files in " << controlCharactersEscaped(shownDirectory.string()) << ": "
            << summaryFileList(summary) << '\n';
  if (summary.leaveOneOutRuns > 0) {
    std::cout << "Stability: " << summary.leaveOneOutRuns
              << " leave-one-out runs, one without each time course\n";
  }
  if (!summary.dataFileSha256.empty()) {
    std::cout << "Data file SHA-256: " << summary.dataFileSha256 << '\n';
  }
}

// infer --estimate: times a few programmes of the first joint pass of `request` and writes
// nothing.
int printEstimate(RunRequest request, const std::string& program) {
  StderrReporter reporter(false);
  request.settings.warnings = &reporter;
  PassEstimate estimate;
  if (Status status = estimateJointPass(request, estimate); !status.ok()) {
    std::cerr << program << ": " << status.message() << '\n';
    return exitStatusFor(status.kind());
  }
  const auto seconds = [](double value) { return significantNumberText(value, 3) + " s"; };
  std::cout << "Estimate for " << request.dataFile << " on " << estimate.threads
            << (estimate.threads == 1 ? " thread" : " threads") << '\n'
            << "Solver: " << programmeFormName(estimate.solver) << '\n'
            << "Reading, decomposition and co-expression: " << seconds(estimate.secondsBeforeJoint)
            << " (measured)\n";
  if (estimate.programmes == 0) {
    std::cout << "One joint pass: no programmes to solve (no time course has a null space: each "
                 "fits one network only)\n";
  } else {
    std::cout << "One joint pass: about " << seconds(estimate.secondsPerPass) << " (" << estimate.programmes
              << " programmes, " << estimate.timedProgrammes << " of them timed)\n";
  }
  std::cout
            << "Memory: about " << megabytes(estimate.estimatedBytes()) << " ("
            << megabytes(estimate.measuredBytes) << " measured, plus "
            << megabytes(estimate.bytesPerThread) << " for each further thread)\n"
            << "A run makes at most " << iterationLimit
            << " passes and ends sooner once its objective settles. Nothing was written.\n";
  return exitSuccess;
}

}  // namespace

RunRequest inferRequest(const InferOptions& options, const InferFrontEnd& frontEnd) {
  RunRequest request;
  request.dataFile = options.dataFile;
  request.parameters = options.parameters;
  RunSettings& settings = request.settings;
  if (!options.outputDirectory.empty() || options.outputDirectoryGiven) {
    settings.outputDirectory = options.outputDirectory;
  }
  settings.threadCount = options.threads;
  // A wait that is no number of seconds from 0 to the longest is one the request refuses.
  settings.outputFolderWait =
      options.noWait ? std::chrono::milliseconds(0)
                     : outputFolderWaitOf(options.waitSeconds).value_or(std::chrono::milliseconds(-1));
  if (!options.maxMemory.empty()) settings.maxMemoryBytes = memorySizeBytes(options.maxMemory);
  settings.passSolver = frontEnd.passSolver;
  settings.pairScorer = frontEnd.pairScorer;
  settings.program = std::string(frontEnd.programName);
  settings.arguments = frontEnd.arguments;
  settings.mpiRanks = frontEnd.mpiRanks;
  settings.allLinks = options.allLinks;
  settings.stability = options.stability;
  settings.solver = options.solverChoice();
  return request;
}

int runInfer(const InferOptions& options, const InferFrontEnd& frontEnd) {
  const std::string program(frontEnd.programName);
  if (!outputFolderWaitOf(options.waitSeconds)) {
    std::cerr << program << ": --wait: expected a number of seconds from 0 to "
              << longestOutputFolderWaitSeconds << '\n';
    return exitBadInput;
  }
  if (options.estimate) return printEstimate(inferRequest(options, frontEnd), program);
  if (options.outputDirectoryGiven && options.outputDirectory.empty()) {
    std::cerr << program << ": --output-dir is empty; name a folder (\".\" for the working "
                            "directory)\n";
    return exitBadInput;
  }
  RunRequest request = inferRequest(options, frontEnd);
  // Whatever the request's check refuses (a missing output folder too) is the user's option.
  if (Status status = request.validate(); !status.ok()) {
    std::cerr << program << ": " << status.message() << '\n';
    return exitBadInput;
  }
  const std::filesystem::path outputDirectory = request.settings.outputDirectory;
  // A value outside its meaningful range still runs as given, but the user hears of it first.
  for (const std::string& warning : parameterRangeWarnings(options.parameters)) {
    std::cerr << "warning: " << warning << '\n';
  }

  StderrReporter reporter(!options.quiet);
  RunSettings& settings = request.settings;
  settings.warnings = &reporter;
  settings.observer = &reporter;
  settings.beforeWaiting = [&outputDirectory, &program, &options] {
    std::cerr << program << ": another run is writing into "
              << controlCharactersEscaped(outputDirectory.string()) << "; waiting up to "
              << options.waitSeconds
              << " s for it to finish (--wait SECONDS sets the time, --no-wait ends at once)"
              << std::endl;
  };
  const RunOutcome outcome = runInference(request);
  reporter.endLine();

  if (!outcome.ok() && !outcome.resultsWritten) {
    std::cerr << program << ": " << outcome.status.message() << '\n';
    return exitStatusFor(outcome.status.kind());
  }
  const RunSummary& summary = outcome.summary;
  if (summary.experimentCountMismatch) {
    std::cerr << "warning: the experiment counts of the dataset blocks do not add up to the "
                 "header's total\n";
  }

  std::error_code error;
  std::filesystem::path shownDirectory = std::filesystem::canonical(outputDirectory, error);
  if (error) shownDirectory = outputDirectory;
  printRunSummary(summary, shownDirectory);
  if (!outcome.ok()) {
    // The run's own results are in place; only the stability stage did not finish.
    std::cerr << program << ": " << summary.stabilityNote << '\n';
    return exitStatusFor(outcome.status.kind());
  }
  if (!summary.stabilityNote.empty()) std::cerr << "note: " << summary.stabilityNote << '\n';
  return exitSuccess;
}

void addInferOptions(CLI::App& infer, InferOptions& options) {
  infer.add_option("DATAFILE", options.dataFile, "The data file holding every dataset")->required();
  infer
      .add_option("--lambda", options.parameters.lambda,
                  "Weight of the pull of consensus links towards zero")
      ->check(finiteNumber)
      ->capture_default_str();
  infer
      .add_option("--link-threshold", options.parameters.linkStrengthThreshold,
                  "Links of smaller magnitude are not counted or drawn")
      ->check(finiteNumber)
      ->capture_default_str();
  infer
      .add_option("--coexpression-threshold", options.parameters.coexpressionThreshold,
                  "Co-expression scores below this prune the row's weakest candidate links")
      ->check(finiteNumber)
      ->capture_default_str();
  infer
      .add_option("--output-dir", options.outputDirectory,
                  "Existing folder for the result files (default: the working directory)")
      ->each([&options](const std::string&) { options.outputDirectoryGiven = true; });
  infer.add_option("--threads", options.threads, "Threads to use (default: one per processor this process may run on)")
      ->check(CLI::Range(1, INT_MAX));
  infer
      .add_option("--max-memory", options.maxMemory,
                  "Most memory the run may use (e.g. 4G); the run stops at once with a message "
                  "when it would need more (default: the cgroup's and ulimit's limits and the "
                  "memory available)")
      ->check(memorySize);
  infer
      .add_option("--solver", options.solver,
                  "Form of the row programmes: tableau (N equalities each), row-space (one "
                  "equality per row-space column of the time course, for thousands of genes) or "
                  "auto (tableau when every programme has at most 1000 variables)")
      ->check(CLI::IsMember({"auto", "tableau", "row-space"}))
      ->capture_default_str();
  infer.add_flag("--quiet", options.quiet, "Show no progress");
  infer.add_flag("--all-links", options.allLinks,
                 "List every link in GRN.timecourses.tsv, not only those that reach the link "
                 "threshold");
  infer.add_flag("--stability", options.stability,
                 "With 3 or more time courses, run once more without each of them and write each "
                 "link's share of those runs that keep it to GRN.stability.tsv");
  infer.add_flag("--estimate", options.estimate,
                 "Only estimate the time and memory of one joint pass, from a few timed "
                 "programmes; writes nothing");
  CLI::Option* noWait = infer.add_flag(
      "--no-wait", options.noWait,
      "End at once, instead of waiting, when another run is writing into the folder");
  infer
      .add_option("--wait", options.waitSeconds,
                  "Seconds to wait for another run writing into the folder before ending with "
                  "exit status 1")
      ->capture_default_str()
      ->excludes(noWait);
}

CommandRunner addInferCommand(CLI::App& app, std::vector<std::string> arguments) {
  auto options = std::make_shared<InferOptions>();
  CLI::App* infer =
      app.add_subcommand("infer", "Infer a network from a multiple-dataset data file");
  addInferOptions(*infer, *options);
  return [options, arguments = std::move(arguments)] {
    return runInfer(*options, {.arguments = arguments});
  };
}

}  // namespace kintrace::cli
