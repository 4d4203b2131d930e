#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_request.h"
#include "engine/run_summary.h"
#include "output/status.h"

namespace kintrace {

// Result of a run: its status and, once its results are in place, its figures. A failed run's status is
// BadDataFile (the data file cannot be opened, or its content breaks the format), CannotWrite (an
// output file cannot be created or written), OutOfMemory, NotFinite (a number the run would write
// is NaN or infinite; no result was replaced), Unexpected (the system refused something the run
// needs, a thread for instance) or Cancelled (the observer asked the run to stop), with a message
// naming the file, the line, what was expected and what was found.
struct RunOutcome {
  Status status;
  // The run's figures: all of them when its set is in place (resultsWritten), none otherwise.
  RunSummary summary;
  // The run's own set is in place in the output folder. Set on success, and on a failed or stopped
  // stability stage, whose status is then the failure while the results stand.
  bool resultsWritten = false;

  bool ok() const { return status.ok(); }
};

// Runs one inference from the data file at `dataFilePath` (taken as given, blanks included) with
// `parameters` (the request's fields): reads and decomposes every dataset, scores co-expression, refines the joint network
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
//
// The request is checked first (RunRequest::validate): a request that fails it touches nothing and
// its status is the outcome's.
RunOutcome runInference(const RunRequest& request);
RunOutcome runInference(std::string_view dataFilePath, const InferenceParameters& parameters,
                        const RunSettings& settings = {});

}  // namespace kintrace
