#pragma once

// The names and the fixed widths of the files a run reads and writes, in one place. The layout
// of every record is in docs/formats.md; the record layouts themselves sit beside the writer of
// each file (run_log.cpp, matrix_files.cpp, graph_file.cpp, network_table_file.cpp,
// time_course_table_file.cpp, run_record_file.cpp).

#include <string_view>

namespace kintrace {

// Files a successful run leaves in its output folder.
inline constexpr const char* runLogFileName = "Kentrace.log";
inline constexpr const char* coexpressionFileName = "CC.dat";
inline constexpr const char* networkMatrixFileName = "GRN.dat";
inline constexpr const char* networkGraphFileName = "GRN.dot";
inline constexpr const char* networkTableFileName = "GRN.tsv";
// Per link, how far the datasets still disagree with the consensus; the layout of GRN.tsv.
inline constexpr const char* linkDeviationFileName = "GRN.deviation.tsv";
// Per link of the final network, each time course's own value for it and how many courses
// support it (a long table, one line per link).
inline constexpr const char* timeCourseSupportFileName = "GRN.timecourses.tsv";
// Per link, the share of the leave-one-out runs that keep it; the layout of GRN.tsv. Written only
// when the run was asked for it.
inline constexpr const char* linkStabilityFileName = "GRN.stability.tsv";
// The run record: the data file, the settings, the figures of the run and every file above with
// its size and SHA-256 (JSON).
inline constexpr const char* runRecordFileName = "run.json";

// The result files in the order the run record lists them (run.json itself is not among them):
// also the list to walk wherever a whole run's results are checked or compared. A new result
// file goes here.
inline constexpr const char* resultFileNames[] = {
    runLogFileName,        coexpressionFileName,      networkMatrixFileName,
    networkGraphFileName,  networkTableFileName,      linkDeviationFileName,
    timeCourseSupportFileName, linkStabilityFileName};

// Whether a run writes the result file `name` only when asked for it; a successful run writes
// every other file of resultFileNames.
constexpr bool writtenOnlyOnRequest(std::string_view name) {
  return name == std::string_view(linkStabilityFileName);
}

// The log of the run under way, beside the results; it becomes Kentrace.log when the run succeeds
// and Kentrace.failed.log when it fails.
inline constexpr const char* runningLogFileName = "Kentrace.running.log";
// The log of the latest run in the folder when that run failed; a successful run removes it.
inline constexpr const char* failedRunLogFileName = "Kentrace.failed.log";
// Start of the name of a run's staging folder inside the output folder (16 hex digits follow).
inline constexpr const char* stagingFolderPrefix = ".kintrace-run-";

// Width of a gene or input name in bytes, in data files and in GRN.dot: longer names are cut
// (never inside a UTF-8 character, so a cut name may be shorter), shorter ones padded with blanks.
inline constexpr int geneNameWidth = 9;

// Columns of a double-precision real written in a free-form record (Kentrace.log).
inline constexpr int freeRealWidth = 24;

// Longest line that a free-form record builds before it breaks to a new line.
inline constexpr int freeRecordLineLimit = 80;

}  // namespace kintrace
