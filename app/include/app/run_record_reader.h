#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/results_summary.h"
#include "output/file_formats.h"

namespace kintrace {

// What the results window takes from a run record (run.json beside the result files). Every item
// is optional: records of other versions may lack any key, and folders of older runs have none.
struct RunRecordLines {
  std::optional<std::string> version;       // "kintrace_version"
  std::optional<std::string> dataFilePath;  // "data_file": "path"
  std::optional<double> dataFileSize;       // "data_file": "size", bytes
  std::optional<std::string> dataFileSha256;
  std::optional<double> lambda;             // "parameters": "lambda"
  std::optional<double> linkThreshold;      // "parameters": "link_threshold"
  std::optional<double> coexpressionThreshold;
  std::optional<int> timeCourses;            // "data_file": "time_courses", the blocks read
  std::optional<int> genes;                  // "data_file": "genes"
  std::optional<int> inputs;                 // "data_file": "inputs"
  std::optional<int> iterations;
  // The objective the run ended at: the last of "objectives", or "initial_objective" when the
  // run made no objective pair (a single time course).
  std::optional<double> finalObjective;
  std::optional<int> resolvedProgrammes;     // "programmes": "resolved"
  std::optional<int> keptRows;               // "programmes": "rows_kept"
  std::optional<double> stageSeconds;        // the sum of "stage_seconds"
  std::optional<std::string> solver;         // "programmes": "solver", the form that ran
  std::optional<int> threads;                // "threads"
  std::optional<std::string> startedUtc;
  std::optional<std::string> finishedUtc;
  // "result_files": each file's name and size in bytes, as the run left them.
  std::vector<std::pair<std::string, double>> resultFiles;
};

struct RunRecordReading {
  bool found = false;     // false: no run.json in the folder (not an error)
  std::string problem;    // set when the file is there but cannot be read as a record
  RunRecordLines lines;   // what could be read; keys of the wrong type are left out
};

// Whether `folder` holds a complete, recorded result set: a readable run.json that lists its
// result files, each of them present as a regular file of the recorded size. Cheap (no file but
// the record is read), for deciding at start whether earlier results can be opened.
bool holdsRecordedResults(const std::filesystem::path& folder);

// Reads `folder`/run.json. A missing file is found == false; a file that cannot be read, is not
// JSON or is not a JSON object sets `problem`, naming the file.
RunRecordReading readRunRecord(const std::filesystem::path& folder);

// The summary's lines of a record, in this order, each only when the record holds it: "Made by"
// (Kintrace and the version), "Data file size" (bytes), "Data file SHA-256", "Started (UTC)",
// "Finished (UTC)"; a record that could not be read gives one line "Run record" saying why.
std::vector<SummaryRow> runRecordRows(const RunRecordReading& record);

}  // namespace kintrace
