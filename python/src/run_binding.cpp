// Running an inference from Python.
//
// The engine runs on a worker thread with the interpreter lock released. The calling thread waits
// in short slices; between slices it takes the lock back to run Python's signal handlers (Ctrl-C
// raises KeyboardInterrupt there) and to hand the progress reports queued by the run to the
// callback. When either raises, the run is asked to stop, the worker is joined and the exception
// goes on to the caller: a cancelled run replaces no result file.
#include <pybind11/stl.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "array_conversion.h"
#include "bindings.h"
#include "engine/inference_parameters.h"
#include "engine/pass_estimate.h"
#include "engine/run_inference.h"
#include "engine/run_observer.h"
#include "numeric/numerical_warnings.h"
#include "status_error.h"

namespace kintrace::python {

namespace {

// How long the calling thread waits before it looks at signals and progress again: well under the
// second within which Ctrl-C is to stop a run.
constexpr auto waitSlice = std::chrono::milliseconds(50);

// One report of the run, queued until the calling thread hands it to Python.
struct QueuedReport {
  std::string kind;  // "dataset", "coexpression", "iteration", "programmes", "stage", "results",
                     // "leave_one_out", "warning"
  int done = 0;
  int total = 0;
  double objective = 0.0;
  std::string text;  // the warning's message
};

// The run's copies of its final results (the views are valid only during onResults).
struct CopiedResults {
  bool present = false;
  int geneCount = 0;
  int variableCount = 0;
  std::vector<std::string> names;
  std::vector<std::string> fullNames;
  std::vector<double> network, deviation, coexpression;
  std::vector<std::vector<double>> datasetNetworks;
};

// Collects what the run reports, from the run's threads, for the calling thread to take.
class QueueingObserver : public RunObserver, public NumericalWarningSink {
 public:
  void onProgress(const RunProgress& progress) override {
    QueuedReport report;
    switch (progress.stage) {
      case RunProgress::Stage::DatasetDecomposed:
        report = {"dataset", progress.dataset, progress.datasetCount, 0.0, {}};
        break;
      case RunProgress::Stage::CoexpressionDone:
        report = {"coexpression", 1, 1, 0.0, {}};
        break;
      case RunProgress::Stage::IterationDone:
        // The total counts the iterations done and those the run expects still, so that a
        // finished run ends at 100 % however early its objective settled.
        report = {"iteration", progress.iteration, progress.iteration + progress.iterationsLeft,
                  progress.objective, {}};
        break;
      case RunProgress::Stage::ResultsWritten:
        report = {"results", 1, 1, 0.0, {}};
        break;
    }
    std::lock_guard lock(mutex_);
    if (progress.stage == RunProgress::Stage::IterationDone) {
      objective_.push_back(progress.objective);
    }
    // Programme counts of the finished iteration are stale now.
    programmes_.reset();
    reports_.push_back(std::move(report));
  }

  void onLeaveOneOutProgress(int done, int count, double /*secondsLeft*/) override {
    std::lock_guard lock(mutex_);
    reports_.push_back({"leave_one_out", done, count, 0.0, {}});
  }

  void onProgrammeSolved(int solved, int count) override {
    std::lock_guard lock(mutex_);
    // Only the latest count matters to a progress display; the queue keeps one.
    programmes_ = QueuedReport{"programmes", solved, count, 0.0, {}};
  }

  // The stage under way, its text and its time left in `objective` (negative: not known yet).
  void onStage(const StageProgress& progress) override {
    std::lock_guard lock(mutex_);
    // As for the programmes, only the latest step matters to a display.
    stage_ = QueuedReport{"stage", static_cast<int>(std::min<long long>(progress.done, INT_MAX)),
                          static_cast<int>(std::min<long long>(progress.total, INT_MAX)),
                          progress.secondsLeft, stageText(progress)};
  }

  void onResults(const RunResultsView& view) override {
    CopiedResults copied;
    copied.present = true;
    copied.geneCount = view.geneCount;
    copied.variableCount = view.variableCount;
    copied.names.assign(view.names.begin(), view.names.end());
    copied.fullNames.assign(view.fullNames.begin(), view.fullNames.end());
    copied.network.assign(view.finalNetwork.begin(), view.finalNetwork.end());
    copied.deviation.assign(view.linkDeviation.begin(), view.linkDeviation.end());
    copied.coexpression.assign(view.coexpression.begin(), view.coexpression.end());
    for (const auto& network : view.datasetNetworks) {
      copied.datasetNetworks.emplace_back(network.begin(), network.end());
    }
    std::lock_guard lock(mutex_);
    results_ = std::move(copied);
  }

  bool cancelRequested() const override { return cancel_.load(); }
  void cancel() { cancel_.store(true); }

  void warn(std::string_view message) override {
    std::lock_guard lock(mutex_);
    reports_.push_back({"warning", 0, 0, 0.0, std::string(message)});
  }

  // The reports queued since the last call, oldest first.
  std::vector<QueuedReport> takeReports() {
    std::lock_guard lock(mutex_);
    std::vector<QueuedReport> taken;
    taken.swap(reports_);
    if (stage_) taken.push_back(*stage_);
    if (programmes_) taken.push_back(*programmes_);
    programmes_.reset();
    stage_.reset();
    return taken;
  }

  // Only after the run has ended.
  CopiedResults& results() { return results_; }
  const std::vector<double>& objective() const { return objective_; }

 private:
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::vector<QueuedReport> reports_;
  std::optional<QueuedReport> programmes_;
  std::optional<QueuedReport> stage_;
  std::vector<double> objective_;
  CopiedResults results_;
};

// Starts `work` on a new thread that cannot receive the asynchronous signals, so that they reach
// the calling (main) thread, where Python handles them, and never interrupt a system call of the
// run.
template <typename Work>
std::thread startWithSignalsBlocked(Work work) {
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGCHLD,
                     SIGWINCH}) {
    sigaddset(&blocked, signal);
  }
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  std::thread thread;
  try {
    thread = std::thread(std::move(work));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

void deliver(const std::vector<QueuedReport>& reports, const py::object& onReport) {
  for (const QueuedReport& report : reports) {
    if (onReport.is_none()) continue;
    if (report.kind == "warning" || report.kind == "stage") {
      onReport(report.kind, report.done, report.total, report.objective, report.text);
    } else {
      onReport(report.kind, report.done, report.total, report.objective, "");
    }
  }
}

py::dict outcomeDict(const RunOutcome& outcome, QueueingObserver& observer) {
  py::dict result;
  result["dataset_count"] = outcome.datasetCount;
  result["gene_count"] = outcome.geneCount;
  result["input_count"] = outcome.inputCount;
  result["iterations"] = outcome.iterations;
  result["final_objective"] = outcome.finalObjective;
  result["link_count"] = outcome.linkCount;
  result["resolved_programmes"] = outcome.resolvedProgrammes;
  result["kept_rows"] = outcome.keptRows;
  result["solver"] = std::string(programmeFormName(outcome.solver));
  result["experiment_count_mismatch"] = outcome.experimentCountMismatch;
  result["objective"] = toArray(observer.objective());
  const CopiedResults& copied = observer.results();
  const int n = copied.variableCount;
  result["names"] = copied.names;
  result["full_names"] = copied.fullNames;
  result["leave_one_out_runs"] = outcome.leaveOneOutRuns;
  result["stability_note"] = outcome.stabilityNote;
  result["network"] = toArray(copied.network, n, n);
  result["deviation"] = toArray(copied.deviation, n, n);
  result["coexpression"] = toArray(copied.coexpression, n, n);
  py::list networks;
  for (const auto& network : copied.datasetNetworks) networks.append(toArray(network, n, n));
  result["dataset_networks"] = networks;
  return result;
}

// Runs one inference as `kintrace-cli infer` does (same engine call, same files, same lock, which
// it does not wait for) and returns its figures and results. `on_report(kind, done, total,
// objective, text)` receives the queued reports on the calling thread; it may be None.
py::dict runInferenceFromPython(const std::string& dataFile, double lambda, double linkThreshold,
                                double coexpressionThreshold, int threads,
                                const std::string& outputDirectory, const py::object& onReport,
                                const std::string& solver, bool stability, bool allLinks,
                                double maxMemoryBytes) {
  RunRequest request;
  request.dataFile = dataFile;
  request.parameters.lambda = lambda;
  request.parameters.linkStrengthThreshold = linkThreshold;
  request.parameters.coexpressionThreshold = coexpressionThreshold;

  QueueingObserver observer;
  RunSettings& settings = request.settings;
  settings.outputDirectory = outputDirectory;
  settings.threadCount = threads;
  settings.warnings = &observer;
  settings.observer = &observer;
  // Another run in the folder: fail at once (Python's infer waits by trying again, so that Ctrl-C
  // still ends the wait).
  settings.outputFolderWait = std::chrono::milliseconds(0);
  settings.stability = stability;
  settings.allLinks = allLinks;
  settings.maxMemoryBytes = maxMemoryBytes;
  settings.program = "kintrace-python";
  const std::optional<SolverChoice> choice = parseSolverChoice(solver);
  if (!choice) {
    throw py::value_error("solver: expected \"auto\", \"tableau\" or \"row-space\", got \"" +
                          solver + "\"");
  }
  settings.solver = *choice;
  throwIfFailed(request.validate());

  RunOutcome outcome;
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  std::thread worker = startWithSignalsBlocked([&] {
    RunOutcome result = runInference(request);
    std::lock_guard lock(mutex);
    outcome = std::move(result);
    finished = true;
    finishedChanged.notify_all();
  });

  try {
    bool done = false;
    // Each pass waits one slice without the interpreter lock, then, with it, runs the signal
    // handlers and delivers the reports queued so far; it ends after the pass that sees the run
    // finished, so that every report has been delivered.
    while (!done) {
      {
        py::gil_scoped_release release;
        std::unique_lock lock(mutex);
        done = finishedChanged.wait_for(lock, waitSlice, [&] { return finished; });
      }
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      deliver(observer.takeReports(), onReport);
    }
  } catch (...) {
    observer.cancel();
    {
      py::gil_scoped_release release;
      worker.join();
    }
    throw;
  }
  worker.join();

  if (outcome.status.kind() == StatusKind::Cancelled) {
    // Nothing here asks for a cancel without raising first; keep the promise of the docs anyway.
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
  throwIfFailed(outcome.status);
  if (!observer.results().present) {
    throw StatusFailure(Status::unexpected("the run ended without showing its results"));
  }
  return outcomeDict(outcome, observer);
}

// What `kintrace-cli infer --estimate` prints, as a dict: one joint pass's time and the run's
// memory, from a few timed programmes; nothing is written. Warnings are returned, not shown.
py::dict estimateFromPython(const std::string& dataFile, double lambda, double linkThreshold,
                            double coexpressionThreshold, int threads, const std::string& solver) {
  const std::optional<SolverChoice> choice = parseSolverChoice(solver);
  if (!choice) {
    throw py::value_error("solver: expected \"auto\", \"tableau\" or \"row-space\", got \"" +
                          solver + "\"");
  }
  InferenceParameters parameters;
  parameters.lambda = lambda;
  parameters.linkStrengthThreshold = linkThreshold;
  parameters.coexpressionThreshold = coexpressionThreshold;
  QueueingObserver warnings;
  PassEstimate estimate;
  Status status = Status::success();
  {
    py::gil_scoped_release release;
    status = estimateJointPass(dataFile, parameters, threads, &warnings, estimate, 8, *choice);
  }
  throwIfFailed(status);
  py::list texts;
  for (const QueuedReport& report : warnings.takeReports()) texts.append(report.text);
  py::dict result;
  result["threads"] = estimate.threads;
  result["solver"] = std::string(programmeFormName(estimate.solver));
  result["programmes"] = estimate.programmes;
  result["timed_programmes"] = estimate.timedProgrammes;
  result["seconds_before_joint"] = estimate.secondsBeforeJoint;
  result["seconds_per_pass"] = estimate.secondsPerPass;
  result["measured_bytes"] = estimate.measuredBytes;
  result["bytes_per_thread"] = estimate.bytesPerThread;
  result["estimated_bytes"] = estimate.estimatedBytes();
  result["warnings"] = texts;
  return result;
}

}  // namespace

void addRunBinding(py::module_& module) {
  module.def("with_time_left", &withTimeLeft, py::arg("text"), py::arg("seconds_left"));
  module.def("estimate", &estimateFromPython, py::arg("data_file"), py::arg("lambda_"),
             py::arg("link_threshold"), py::arg("coexpression_threshold"), py::arg("threads"),
             py::arg("solver") = "auto");
  module.def("run_inference", &runInferenceFromPython, py::arg("data_file"), py::arg("lambda_"),
             py::arg("link_threshold"), py::arg("coexpression_threshold"), py::arg("threads"),
             py::arg("output_dir"), py::arg("on_report"), py::arg("solver") = "auto",
             py::arg("stability") = false, py::arg("all_links") = false,
             py::arg("max_memory") = 0.0);
}

}  // namespace kintrace::python
