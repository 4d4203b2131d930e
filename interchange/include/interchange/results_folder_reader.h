#pragma once

// The one reader of a results folder: its run record (run.json) and the result files the record
// vouches for. Every front end that reads an earlier run's files (export, evaluate, the window's
// results, Python) goes through it, so that a file is used only when it is the one the run wrote.
//
// With a record that lists the run's files, a result file is read only when the record lists it and its bytes have the
// recorded size and SHA-256; a file the record does not list (planted in a shared folder, or left
// by an earlier run) is not used; a listed file that is missing or differs is refused. A folder
// without such a record is read as it stands, and the caller says that it cannot be checked
// (uncheckedFolderNote). A folder
// where a run is putting its set in place, or where one was stopped while doing so (a staging
// folder with its complete mark), is refused until a run completes it. Every file is read as a
// regular file only (a FIFO never blocks the reader) and no larger than maxWholeInputBytes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "output/sha256.h"
#include "output/status.h"

namespace kintrace::interchange {

// What a run record states that its readers use. Every item but `files` is optional: records
// of other versions may lack any key.
struct RunRecordLines {
  std::optional<std::string> version;       // "kintrace_version"
  std::optional<std::string> dataFilePath;  // "data_file": "path"
  std::optional<double> dataFileSize;       // "data_file": "size", bytes
  std::optional<std::string> dataFileSha256;
  std::optional<double> lambda;             // "parameters": "lambda"
  std::optional<double> linkThreshold;      // "parameters": "link_threshold"
  std::optional<double> coexpressionThreshold;
  std::optional<int> timeCourses;           // "data_file": "time_courses", the blocks read
  std::optional<int> genes;                 // "data_file": "genes"
  std::optional<int> inputs;                // "data_file": "inputs"
  std::optional<int> iterations;
  // The objective the run ended at: the last of "objectives" (NaN for a null one), or
  // "initial_objective" when the run made no objective pair (a single time course).
  std::optional<double> finalObjective;
  std::optional<int> resolvedProgrammes;    // "programmes": "resolved"
  std::optional<int> keptRows;              // "programmes": "rows_kept"
  std::optional<std::string> solver;        // "programmes": "solver", the form that ran
  std::optional<double> stageSeconds;       // the sum of "stage_seconds"
  std::optional<int> threads;               // "threads"
  std::optional<std::string> startedUtc;
  std::optional<std::string> finishedUtc;
  std::map<std::string, FileDigest, std::less<>> files;  // "result_files", by name
  bool listsFiles = false;  // the record has "result_files" (records of early versions do not)
};

struct RunRecordReading {
  bool found = false;     // false: no run.json in the folder (not an error)
  std::string problem;    // set when the file is there but cannot be read as a record
  RunRecordLines lines;   // what could be read; keys of the wrong type are left out

  // Whether the record can vouch for the folder's files: it was read and lists them.
  bool vouches() const { return found && problem.empty() && lines.listsFiles; }
};

// Reads `folder`/run.json. A missing file is found == false; a file that is not a regular file,
// cannot be read, is not JSON or not a JSON object, or lists its files wrongly sets `problem`,
// naming the file.
RunRecordReading readRunRecord(const std::filesystem::path& folder);

// A message when `folder` holds a staging folder whose complete mark is still there (a run is
// putting its set in place, or was stopped while doing so): the files beside it may be of two
// runs. Nothing otherwise.
std::optional<std::string> pendingResultSet(const std::filesystem::path& folder);

// For a folder whose files no record vouches for (no run.json, one that cannot be read, or one
// of an early version that lists no files), the sentence saying so: its files are read as they
// are, and nothing shows that they belong to one run. Nothing when the record vouches for them.
std::optional<std::string> uncheckedFolderNote(const std::filesystem::path& folder);

// What readResultFile found.
struct ResultFileReading {
  bool found = false;  // the file is there and may be used (vouched for, or no record to ask)
  std::string text;    // its bytes, when found
  std::string note;    // set when a file there is not used because the record does not list it
};

// Reads the result file `file` (a name of the run's set, such as GRN.tsv, in its results
// folder) as the folder's record vouches for it, by the rules above. No file (or one the record
// does not list) is success with found == false. Fails, naming the file, when the folder holds
// a pending set, or when the file is listed but missing, differs from the record, is not a
// regular file or cannot be read.
[[nodiscard]] Status readResultFile(const std::filesystem::path& file, ResultFileReading& result);

// Whether `name` is one of the run's result files (resultFileNames).
bool isResultFileName(std::string_view name);

// Reads `file` whole when it must be there (a network, say): a name of the run's result files
// (resultFileNames) through readResultFile, so that one the record does not list or that differs
// from it is refused; any other name as a regular file (readRegularTextFile). Fails, naming the
// file, when it is missing too.
[[nodiscard]] Status readRequiredInput(const std::filesystem::path& file, std::string& text);

}  // namespace kintrace::interchange
