// Running an inference from Python.
//
// The engine runs on a worker thread with the interpreter lock released. The calling thread waits
// in short slices; between slices it takes the lock back to run Python's signal handlers (Ctrl-C
// raises KeyboardInterrupt there) and to hand the progress reports queued by the run to the
// callback. When either raises, the run is asked to stop, the worker is joined and the exception
// goes on to the caller: a cancelled run replaces no result file.
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "array_conversion.h"
#include "bindings.h"
#include "embedding/background_run.h"
#include "embedding/binding_run.h"
#include "embedding/data_file_contents.h"
#include "embedding/queueing_observer.h"
#include "embedding/summary_fields.h"
#include "engine/inference_parameters.h"
#include "engine/pass_estimate.h"
#include "engine/run_inference.h"
#include "status_error.h"

namespace kintrace::python {

namespace {

using embedding::QueuedReport;
using embedding::QueueingObserver;


// Each report with its text: a warning's message, or the engine's sentence that the package's
// text line and bar show.
void deliver(const std::vector<QueuedReport>& reports, const py::object& onReport) {
  if (onReport.is_none()) return;
  for (const QueuedReport& report : reports) {
    onReport(report.kind, report.done, report.total, report.objective, report.text);
  }
}

py::dict outcomeDict(const RunOutcome& outcome, const QueueingObserver& observer) {
  py::dict result;
  for (const embedding::SummaryField& field : embedding::summaryFields(outcome.summary)) {
    std::visit([&](const auto& value) { result[field.name] = value; }, field.value);
  }
  result["objective"] = toArray(observer.objective());
  const embedding::CopiedResults& copied = observer.results();
  const int n = copied.variableCount;
  result["names"] = copied.names;
  result["full_names"] = copied.fullNames;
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
                                double maxMemoryBytes, bool privateDataFile) {
  QueueingObserver observer;
  // Another run in the folder: fail at once (Python's infer waits by trying again, so that Ctrl-C
  // still ends the wait).
  RunRequest request{
      .dataFile = dataFile,
      .parameters = embedding::inferenceParameters(lambda, linkThreshold, coexpressionThreshold),
      .settings =
          embedding::bindingRunSettings(observer, outputDirectory, threads, "kintrace-python")};
  RunSettings& settings = request.settings;
  settings.stability = stability;
  settings.allLinks = allLinks;
  settings.maxMemoryBytes = maxMemoryBytes;
  settings.dataFileIsPrivateCopy = privateDataFile;
  const std::optional<SolverChoice> choice = parseSolverChoice(solver);
  if (!choice) {
    throw py::value_error("solver: expected \"auto\", \"tableau\" or \"row-space\", got \"" +
                          solver + "\"");
  }
  settings.solver = *choice;
  throwIfFailed(request.validate());

  // A pipe would hold the worker in open() beyond the reach of Ctrl-C.
  throwIfFailed(embedding::checkRunDataFile(dataFile));
  embedding::BackgroundRun run(request);
  // Joins without the interpreter lock, which the worker's reports do not need.
  const auto join = [&run] {
    py::gil_scoped_release release;
    run.join();
  };
  try {
    bool done = false;
    // Each pass waits one slice without the interpreter lock, then, with it, runs the signal
    // handlers and delivers the reports queued so far; it ends after the pass that sees the run
    // finished, so that every report has been delivered.
    while (!done) {
      {
        py::gil_scoped_release release;
        done = run.waitSliceForEnd();
      }
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      deliver(observer.takeReports(), onReport);
    }
  } catch (...) {
    observer.cancel();
    join();
    throw;
  }
  join();
  const RunOutcome& outcome = run.outcome();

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
  QueueingObserver warnings;
  RunRequest request;
  request.dataFile = dataFile;
  request.parameters = embedding::inferenceParameters(lambda, linkThreshold, coexpressionThreshold);
  request.settings.threadCount = threads;
  request.settings.warnings = &warnings;
  request.settings.solver = *choice;
  request.settings.regularDataFileOnly = true;
  PassEstimate estimate;
  Status status = Status::success();
  {
    py::gil_scoped_release release;
    status = estimateJointPass(request, estimate);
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
  module.def("estimate", &estimateFromPython, py::arg("data_file"), py::arg("lambda_"),
             py::arg("link_threshold"), py::arg("coexpression_threshold"), py::arg("threads"),
             py::arg("solver") = "auto");
  module.def("run_inference", &runInferenceFromPython, py::arg("data_file"), py::arg("lambda_"),
             py::arg("link_threshold"), py::arg("coexpression_threshold"), py::arg("threads"),
             py::arg("output_dir"), py::arg("on_report"), py::arg("solver") = "auto",
             py::arg("stability") = false, py::arg("all_links") = false,
             py::arg("max_memory") = 0.0, py::arg("private_data_file") = false);
}

}  // namespace kintrace::python
