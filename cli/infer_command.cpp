// The infer subcommand: runs one inference on a data file and reports where the results went.
#include "infer_command.h"

#include <unistd.h>

#include <climits>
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
#include "engine/pass_estimate.h"
#include "engine/run_inference.h"
#include "engine/run_observer.h"
#include "numeric/numerical_warnings.h"
#include "output/graph_file.h"
#include "output/matrix_files.h"
#include "output/network_table_file.h"
#include "output/run_log.h"
#include "output/file_formats.h"

namespace kintrace::cli {

namespace {

// A duration for people: seconds (tenths below ten) up to two minutes, then minutes, then hours.
std::string durationText(double seconds) {
  char text[32];
  if (seconds < 10.0) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 120.0) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else if (seconds < 7200.0) {
    std::snprintf(text, sizeof text, "%.0f min", seconds / 60.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f h", seconds / 3600.0);
  }
  return text;
}

// Progress and numerical warnings on stderr. On a terminal the progress is one line redrawn in
// place; otherwise each step is a line of its own. A warning first ends a redrawn line so that it
// stands on a line of its own.
class StderrReporter : public RunObserver, public NumericalWarningSink {
 public:
  explicit StderrReporter(bool showProgress)
      : showProgress_(showProgress), terminal_(::isatty(STDERR_FILENO) == 1) {}

  void onProgress(const RunProgress& progress) override {
    if (!showProgress_) return;
    std::string text;
    switch (progress.stage) {
      case RunProgress::Stage::DatasetDecomposed:
        text = "dataset " + std::to_string(progress.dataset) + " of " +
               std::to_string(progress.datasetCount) + " read and decomposed";
        break;
      case RunProgress::Stage::CoexpressionDone:
        text = "co-expression scored";
        break;
      case RunProgress::Stage::IterationDone: {
        char objective[32];
        std::snprintf(objective, sizeof objective, "%.10g", progress.objective);
        text = "iteration " + std::to_string(progress.iteration) + " of at most " +
               std::to_string(progress.iterationLimit) + ", objective " + objective;
        if (progress.iterationsLeft > 0) {
          text += (progress.leftIsBound ? ", at most " : ", about ") +
                  durationText(progress.secondsLeft) + " left";
        }
        break;
      }
      case RunProgress::Stage::ResultsWritten:
        text = "results written";
        break;
    }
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

  void onLeaveOneOutDone(int run, int count) override {
    if (!showProgress_) return;
    endLine();
    std::cerr << "leave-one-out run " << run << " of " << count << " done (without time course "
              << run << ")\n";
  }

  void warn(std::string_view message) override {
    endLine();
    std::cerr << "warning: " << message << '\n';
  }

  // Ends a redrawn progress line, if one is showing.
  void endLine() {
    if (lineOpen_) std::cerr << '\n';
    lineOpen_ = false;
    lineLength_ = 0;
  }

 private:
  bool showProgress_;
  bool terminal_;
  bool lineOpen_ = false;
  std::size_t lineLength_ = 0;
};

int exitStatusFor(StatusKind kind) {
  return kind == StatusKind::BadDataFile ? exitBadInput : exitFailure;
}

}  // namespace

namespace {

std::string megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// infer --estimate: times a few programmes of the first joint pass and writes nothing.
int printEstimate(const InferOptions& options, const std::string& program) {
  StderrReporter reporter(false);
  PassEstimate estimate;
  if (Status status = estimateJointPass(options.dataFile, options.parameters, options.threads,
                                        &reporter, estimate);
      !status.ok()) {
    std::cerr << program << ": " << status.message() << '\n';
    return exitStatusFor(status.kind());
  }
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.3g s", estimate.secondsBeforeJoint);
  std::cout << "Estimate for " << options.dataFile << " on " << estimate.threads
            << (estimate.threads == 1 ? " thread" : " threads") << '\n'
            << "Reading, decomposition and co-expression: " << seconds << " (measured)\n";
  std::snprintf(seconds, sizeof seconds, "%.3g s", estimate.secondsPerPass);
  if (estimate.programmes == 0) {
    std::cout << "One joint pass: no programmes to solve (no time course has a null space: each "
                 "fits one network only)\n";
  } else {
    std::cout << "One joint pass: about " << seconds << " (" << estimate.programmes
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

int runInfer(const InferOptions& options, const InferFrontEnd& frontEnd) {
  const std::string program(frontEnd.programName);
  if (options.estimate) return printEstimate(options, program);
  std::filesystem::path outputDirectory = ".";
  if (!options.outputDirectory.empty()) {
    outputDirectory = options.outputDirectory;
    std::error_code error;
    if (!std::filesystem::is_directory(outputDirectory, error)) {
      const bool exists = std::filesystem::exists(outputDirectory, error);
      std::cerr << program << ": output directory " << outputDirectory.string()
                << (exists ? " is not a directory" : " does not exist") << '\n';
      return exitBadInput;
    }
  }

  StderrReporter reporter(!options.quiet);
  RunSettings settings;
  settings.outputDirectory = outputDirectory;
  settings.threadCount = options.threads;
  settings.warnings = &reporter;
  settings.observer = &reporter;
  settings.waitForOutputFolder = !options.noWait;
  settings.beforeWaiting = [&outputDirectory, &program] {
    std::cerr << program << ": another run is writing into " << outputDirectory.string()
              << "; waiting for it to finish (--no-wait ends at once instead)" << std::endl;
  };
  settings.passSolver = frontEnd.passSolver;
  settings.program = std::string(frontEnd.programName);
  settings.arguments = frontEnd.arguments;
  settings.mpiRanks = frontEnd.mpiRanks;
  settings.allLinks = options.allLinks;
  settings.stability = options.stability;
  const RunOutcome outcome = runInference(options.dataFile, options.parameters, settings);
  reporter.endLine();

  if (!outcome.ok()) {
    std::cerr << program << ": " << outcome.status.message() << '\n';
    return exitStatusFor(outcome.status.kind());
  }
  if (outcome.experimentCountMismatch) {
    std::cerr << "warning: the experiment counts of the dataset blocks do not add up to the "
                 "header's total\n";
  }

  std::error_code error;
  std::filesystem::path shownDirectory = std::filesystem::canonical(outputDirectory, error);
  if (error) shownDirectory = outputDirectory;
  const int inputs = outcome.inputCount;
  std::cout << "Datasets: " << outcome.datasetCount << " (" << outcome.geneCount << " genes, "
            << inputs << (inputs == 1 ? " input row" : " input rows") << ")\n"
            << "Joint iterations: " << outcome.iterations << '\n'
            << "Links: " << outcome.linkCount << '\n'
            << "Programmes re-solved: " << outcome.resolvedProgrammes
            << " (rows kept for want of a feasible point: " << outcome.keptRows << ")\n"
            << "Files in " << shownDirectory.string() << ": " << runLogFileName << ", "
            << coexpressionFileName << ", " << networkMatrixFileName << ", " << networkGraphFileName
            << ", " << networkTableFileName << ", " << linkDeviationFileName << ", "
            << timeCourseSupportFileName
            << (outcome.leaveOneOutRuns > 0 ? std::string(", ") + linkStabilityFileName : "")
            << ", " << runRecordFileName << '\n';
  if (outcome.leaveOneOutRuns > 0) {
    std::cout << "Stability: " << outcome.leaveOneOutRuns
              << " leave-one-out runs, one without each time course\n";
  }
  if (!outcome.dataFileSha256.empty()) {
    std::cout << "Data file SHA-256: " << outcome.dataFileSha256 << '\n';
  }
  if (!outcome.stabilityNote.empty()) std::cerr << "note: " << outcome.stabilityNote << '\n';
  return exitSuccess;
}

void addInferOptions(CLI::App& infer, InferOptions& options) {
  infer.add_option("DATAFILE", options.dataFile, "The data file holding every dataset")->required();
  infer
      .add_option("--lambda", options.parameters.lambda,
                  "Weight of the pull of consensus links towards zero")
      ->capture_default_str();
  infer
      .add_option("--link-threshold", options.parameters.linkStrengthThreshold,
                  "Links of smaller magnitude are not counted or drawn")
      ->capture_default_str();
  infer
      .add_option("--coexpression-threshold", options.parameters.coexpressionThreshold,
                  "Co-expression scores below this prune the row's weakest candidate links")
      ->capture_default_str();
  infer.add_option("--output-dir", options.outputDirectory,
                   "Existing folder for the result files (default: the working directory)");
  infer.add_option("--threads", options.threads, "Threads to use (default: all cores)")
      ->check(CLI::Range(1, INT_MAX));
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
  infer.add_flag("--no-wait", options.noWait,
                 "End at once, instead of waiting, when another run is writing into the folder");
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
