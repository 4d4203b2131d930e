// Running an inference from R.
//
// R may only be called from the thread it runs on, so the engine runs on a worker thread that
// never touches R. The calling thread waits in short slices; between slices it looks for a user
// interrupt (R_CheckUserInterrupt, through Rcpp::checkUserInterrupt, which unwinds C++ frames
// properly) and hands the progress reports queued by the run to the R callback. When either
// raises, the run is asked to stop, the worker is joined and the condition goes on to the caller:
// a cancelled run replaces no result file.
#include <Rcpp.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "embedding/background_run.h"
#include "embedding/binding_run.h"
#include "embedding/data_file_contents.h"
#include "embedding/queueing_observer.h"
#include "embedding/summary_fields.h"
#include "engine/inference_parameters.h"
#include "engine/run_inference.h"
#include "engine/solver_choice.h"
#include "engine_failure.h"
#include "r_conversion.h"

namespace kintrace::r {

namespace {

using embedding::QueuedReport;
using embedding::QueueingObserver;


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
// `solver` is a word of solverChoiceName; `privateDataFile`: the data file is a copy infer wrote from
// time courses in memory, which run.json then names by its digest only.
// An interrupt stops the run and goes on as an R interrupt.
// [[Rcpp::export(.kt_run_inference)]]
SEXP kt_run_inference(const std::string& dataFile, double lambda, double linkThreshold,
                      double coexpressionThreshold, int threads, const std::string& outputDirectory,
                      bool stability, const std::string& solver, bool privateDataFile,
                      SEXP onReport) {
  const InferenceParameters parameters =
      embedding::inferenceParameters(lambda, linkThreshold, coexpressionThreshold);
  QueueingObserver observer;
  RunSettings settings =
      embedding::bindingRunSettings(observer, outputDirectory, threads, "kintrace-r");
  settings.stability = stability;
  settings.dataFileIsPrivateCopy = privateDataFile;
  const std::optional<SolverChoice> choice = parseSolverChoice(solver);
  if (!choice) {
    Rcpp::stop("solver: expected \"auto\", \"tableau\" or \"row-space\", got \"" + solver + "\"");
  }
  settings.solver = *choice;

  // A pipe would hold the worker in open() beyond the reach of an interrupt.
  if (Status checked = embedding::checkRunDataFile(dataFile); !checked.ok()) {
    return failureList(checked);
  }
  std::vector<std::string> warnings;
  embedding::BackgroundRun run(
      RunRequest{.dataFile = dataFile, .parameters = parameters, .settings = settings});
  try {
    bool done = false;
    // Each pass waits one slice, then looks for an interrupt and delivers the reports queued so
    // far; it ends after the pass that sees the run finished, so that every report is delivered.
    while (!done) {
      done = run.waitSliceForEnd();
      Rcpp::checkUserInterrupt();
      deliver(observer.takeReports(), onReport, warnings);
    }
  } catch (...) {
    observer.cancel();
    run.join();
    throw;
  }
  run.join();
  const RunOutcome& outcome = run.outcome();

  return reportingFailures([&]() -> SEXP {
    throwIfFailed(outcome.status);
    if (!observer.results().present) {
      throw StatusFailure(Status::unexpected("the run ended without showing its results"));
    }
    return outcomeList(outcome, observer, warnings);
  });
}
