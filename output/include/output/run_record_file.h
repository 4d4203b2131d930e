#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "output/sha256.h"
#include "output/write_status.h"

namespace kintrace {

// One time course of the data file as the run saw it.
struct RecordedTimeCourse {
  int points = 0;              // m_k
  int nullSpaceDimension = 0;  // Z_k
  std::string marker;          // the block's marker line, as read
};

// The wall time of one stage of the run.
struct RecordedStage {
  std::string name;
  double seconds = 0.0;
};

// A result file with its size and digest.
struct RecordedFile {
  std::string name;
  FileDigest digest;
};

// Everything run.json states about one run. The times, the stage durations and the host are the
// only fields that differ between two runs of the same build on the same file with the same
// settings.
struct RunRecord {
  std::string version;
  std::string program;                 // the front end: "kintrace-cli", "kintrace-mpi", ...
  std::vector<std::string> arguments;  // its command line after the program name
  std::string startedUtc;              // ISO 8601, seconds, "Z"
  std::string finishedUtc;
  std::string host;
  int threads = 0;
  int mpiRanks = 1;
  std::string vectorKernel;
  std::string solver;  // the form of the row programmes: "tableau" or "row-space"

  std::string dataFilePath;               // absolute; empty (null) for a private copy
  std::optional<FileDigest> dataFile;     // the bytes the run read
  int declaredDatasets = 0;               // K0
  int genes = 0;                          // G
  int inputs = 0;                         // P
  int declaredExperiments = 0;            // M
  std::vector<RecordedTimeCourse> timeCourses;  // the K blocks read
  // The data file's names table, whose full names label the table outputs (absolute path, size
  // and SHA-256 of the bytes the run read; an empty path, written as null, for a private copy);
  // nothing when the data file has none.
  std::optional<std::string> namesTablePath;
  std::optional<FileDigest> namesTable;

  double lambda = 0.0;
  double linkThreshold = 0.0;
  double coexpressionThreshold = 0.0;

  int iterations = 0;
  double initialObjective = 0.0;
  std::vector<double> objectives;  // after each iteration (none for a single time course)
  int programmesSolved = 0;
  int programmesResolved = 0;
  int rowsKept = 0;
  std::vector<RecordedStage> stages;
  int leaveOneOutRuns = 0;  // 0: no stability was computed
  // Stability was asked for and GRN.stability.tsv is not in the set: why (the leave-one-out runs
  // were stopped, failed, or had not finished when this record was written). Empty otherwise.
  std::string stabilityMissing;
  bool allLinks = false;    // GRN.timecourses.tsv lists every link, not only those that reach

  std::vector<RecordedFile> files;
};

// `record` as JSON text: an object whose keys always come in the same order, two blanks of
// indentation per level, numbers in the shortest form that reads back to the same double (a
// number that is not finite is written as null), lines ended by LF. Every string is valid UTF-8:
// a byte of the text that is not part of a valid UTF-8 sequence is written as U+FFFD, and a data
// file path that had such bytes gets "path_bytes_hex" beside "path" with its exact bytes (two
// lowercase hex digits each).
std::string runRecordJson(const RunRecord& record);

// Writes runRecordJson(record) to `directory`/run.json all at once (an earlier file stays as it
// was on failure).
[[nodiscard]] WriteStatus writeRunRecordFile(const std::filesystem::path& directory,
                                             const RunRecord& record);

}  // namespace kintrace
