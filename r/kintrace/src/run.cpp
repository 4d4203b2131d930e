// Running an inference from R.
//
// R may only be called from the thread it runs on, so the engine runs on a worker thread that
// never touches R. The calling thread waits in short slices; between slices it looks for a user
// interrupt (R_CheckUserInterrupt, through Rcpp::checkUserInterrupt, which unwinds C++ frames
// properly) and hands the progress reports queued by the run to the R callback. When either
// raises, the run is asked to stop, the worker is joined and the condition goes on to the caller:
// a cancelled run replaces no result file.
#include <Rcpp.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "embedding/binding_run.h"
#include "embedding/data_file_contents.h"
#include "embedding/queueing_observer.h"
#include "embedding/summary_fields.h"
#include "embedding/worker_thread.h"
#include "engine/inference_parameters.h"
#include "engine/run_inference.h"
#include "engine/solver_choice.h"
#include "engine_failure.h"
#include "r_conversion.h"

namespace kintrace::r {

namespace {

using embedding::QueuedReport;
using embedding::QueueingObserver;

// How long the calling thread waits before it looks for an interrupt and for progress again: well
// under the second within which Ctrl-C is to stop a run.
constexpr auto waitSlice = std::chrono::milliseconds(50);

// Hands `reports` to `onReport` (may be NULL), keeping the warnings in `warnings` for the R layer
// to signal once the run has ended (a warning turned into an error by options(warn = 2) must not
// leave the run behind).
void deliver(const std::vector<QueuedReport>& reports, SEXP onReport,
             std::vector<std::string>& warnings) {
  for (const QueuedReport& queued : reports) {
    if (queued.kind == "warning") {
      warnings.push_back(queued.text);
    } else if (!Rf_isNull(onReport)) {
      const Rcpp::Function report(onReport);
      report(queued.kind, queued.done, queued.total, queued.objective);
    }
  }
}

Rcpp::List outcomeList(const RunOutcome& outcome, const QueueingObserver& observer,
                       const std::vector<std::string>& warnings) {
  const embedding::CopiedResults& copied = observer.results();
  const int n = copied.variableCount;
  Rcpp::List networks;
  for (const auto& network : copied.datasetNetworks) networks.push_back(toRMatrix(network, n, n));
  Rcpp::List figures;
  for (const embedding::SummaryField& field : embedding::summaryFields(outcome.summary)) {
    std::visit([&](const auto& value) { figures.push_back(Rcpp::wrap(value), field.name); },
               field.value);
  }
  return Rcpp::List::create(Rcpp::Named("figures") = figures,
                            Rcpp::Named("objective") = observer.objective(),
                            Rcpp::Named("names") = copied.names,
                            Rcpp::Named("full_names") = copied.fullNames,
                            Rcpp::Named("network") = toRMatrix(copied.network, n, n),
                            Rcpp::Named("deviation") = toRMatrix(copied.deviation, n, n),
                            Rcpp::Named("coexpression") = toRMatrix(copied.coexpression, n, n),
                            Rcpp::Named("dataset_networks") = networks,
                            Rcpp::Named("warnings") = warnings);
}

}  // namespace

}  // namespace kintrace::r

using namespace kintrace;
using namespace kintrace::r;

// Runs one inference as `kintrace-cli infer` does (same engine call, same files, same lock, which
// it does not wait for) and returns its figures and results, or a failure list. `on_report(kind,
// done, total, objective)` receives the queued reports on the calling thread; it may be NULL.
// `solver` is a word of solverChoiceName.
// An interrupt stops the run and goes on as an R interrupt.
// [[Rcpp::export(.kt_run_inference)]]
SEXP kt_run_inference(const std::string& dataFile, double lambda, double linkThreshold,
                      double coexpressionThreshold, int threads, const std::string& outputDirectory,
                      bool stability, const std::string& solver, SEXP onReport) {
  const InferenceParameters parameters =
      embedding::inferenceParameters(lambda, linkThreshold, coexpressionThreshold);
  QueueingObserver observer;
  RunSettings settings =
      embedding::bindingRunSettings(observer, outputDirectory, threads, "kintrace-r");
  settings.stability = stability;
  const std::optional<SolverChoice> choice = parseSolverChoice(solver);
  if (!choice) {
    Rcpp::stop("solver: expected \"auto\", \"tableau\" or \"row-space\", got \"" + solver + "\"");
  }
  settings.solver = *choice;

  // A pipe would hold the worker in open() beyond the reach of an interrupt.
  if (Status checked = embedding::checkRunDataFile(dataFile); !checked.ok()) {
    return failureList(checked);
  }
  RunOutcome outcome;
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  std::vector<std::string> warnings;
  std::thread worker = embedding::startWithSignalsBlocked([&] {
    RunOutcome result = runInference(dataFile, parameters, settings);
    std::lock_guard lock(mutex);
    outcome = std::move(result);
    finished = true;
    finishedChanged.notify_all();
  });

  try {
    bool done = false;
    // Each pass waits one slice, then looks for an interrupt and delivers the reports queued so
    // far; it ends after the pass that sees the run finished, so that every report is delivered.
    while (!done) {
      {
        std::unique_lock lock(mutex);
        done = finishedChanged.wait_for(lock, waitSlice, [&] { return finished; });
      }
      Rcpp::checkUserInterrupt();
      deliver(observer.takeReports(), onReport, warnings);
    }
  } catch (...) {
    observer.cancel();
    worker.join();
    throw;
  }
  worker.join();

  return reportingFailures([&]() -> SEXP {
    throwIfFailed(outcome.status);
    if (!observer.results().present) {
      throw StatusFailure(Status::unexpected("the run ended without showing its results"));
    }
    return outcomeList(outcome, observer, warnings);
  });
}
