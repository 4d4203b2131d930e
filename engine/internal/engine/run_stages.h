#pragma once

// What the three parts of a run share: its skeleton (run_inference.cpp), its leave-one-out stage
// (leave_one_out.cpp) and its record (run_record.cpp).

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data_file_reader.h"
#include "engine/run_context.h"
#include "engine/run_inference.h"
#include "engine/run_request.h"
#include "output/output_lock.h"
#include "output/result_set.h"
#include "output/run_record_file.h"
#include "output/sha256.h"

namespace kintrace {

// Seconds since `start`, and `start` moved on to now.
inline double lap(std::chrono::steady_clock::time_point& start) {
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::duration<double> seconds = now - start;
  start = now;
  return seconds.count();
}

// One inference on the bytes `data` as `request` asks; with `leftOutBlock` > 0 as if that block of
// `leftOutExperiments` experiments were not in the data file, and then without run record or
// stability of its own (run_inference.cpp).
RunOutcome runOneInference(const DataFileBytes& data, const RunRequest& request, int leftOutBlock,
                           int leftOutExperiments);

// The run record (run_record.cpp).
// The moment as run.json writes it: ISO 8601 in UTC, to the second.
std::string utcNow();
// The run record of a successful run, without its list of files.
RunRecord runRecordOf(const DataFileBytes& data, const RunRequest& request,
                      const RunSummary& summary, const std::string& startedUtc);
// Adds the result file `name` at `path` to the record's list, when it is a regular file.
Status recordFile(RunRecord& record, const char* name, const std::filesystem::path& path);
// Lists every result file of `results`' staging folder (and its running log) in `record`.
Status recordStagedFiles(RunRecord& record, const ResultSet& results);

// The leave-one-out stage (leave_one_out.cpp).
// What run.json of a run put in place before its leave-one-out runs says while they run; it stays
// when the process is killed during them.
inline constexpr const char* kStabilityPending =
    "the leave-one-out runs had not finished when this record was written: they were still "
    "under way, or the run was killed during them";
// The leave-one-out stage of a run whose own set is already in place in settings.outputDirectory
// (under `lock`, still held), `finalNetwork` its final network (N x N, column-major): runs it in a scratch folder inside a staging folder of its own, then
// adds GRN.stability.tsv and a run.json that lists it to the set; when the stage is stopped or
// fails, replaces run.json with one that says why the stability figures are missing. The
// outcome's status is the stage's; its summary's stabilityNote says what is on disk.
void addStability(const DataFileBytes& data, const RunRequest& request,
                  const std::vector<double>& finalNetwork, RunRecord record,
                  const OutputFolderLock& lock, RunOutcome& outcome);

}  // namespace kintrace
