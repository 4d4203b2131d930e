#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "output/file_formats.h"
#include "output/write_status.h"

namespace kintrace {

class TextRecordWriter;

// The run log: one operation per record kind, each writing one record (CR LF line ends) in its
// fixed layout. The file is written as the run goes, so that it can be followed and the records
// written before an error stay readable. A failed write is remembered and reported by `close`
// (and `status`); later records are then dropped. The log also remembers the first record that
// was given a number that is not finite (NaN or an infinity).
class RunLog {
 public:
  RunLog();
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Creates the file `path` afresh: an entry of that name (a file left by a killed run, a link)
  // is removed first and the file is then created exclusively, so a link is replaced, never
  // followed. `path` must be a name that belongs to the log. On failure the log stays closed and
  // every record operation does nothing.
  [[nodiscard]] WriteStatus open(const std::filesystem::path& path);
  // Writes into `bytes` instead of a file (for tests); `bytes` must outlive the log.
  void openInMemory(std::string& bytes);
  // Flushes and closes; returns the first failure seen since `open`, if any.
  [[nodiscard]] WriteStatus close();
  const WriteStatus& status() const;
  // What the first record given a NaN or an infinity since `open` holds (for example "the
  // objective of an iteration"), or null when every number logged was finite.
  const char* firstNonFiniteRecord() const { return firstNonFiniteRecord_; }

  // Records (fixed (w, d) and integer (w) are renderFixed and renderInteger fields; free-form
  // lines start with one blank; nothing happens while the log is not open):
  // a blank and up to six fixed (12, 6) numbers per line, as many lines as the row needs.
  void logMatrixRow(std::span<const double> row);
  // "inverse of the singular value" and a fixed (20, 8) number.
  void logInverseSingularValue(double value);
  // Free-form "The Number of Experiments is not right!".
  void logExperimentCountWarning();
  // A blank and a fixed (12, 6) number.
  void logDatasetWeight(double weight);
  // Free-form line of 35 asterisks.
  void logSeparator();
  // "The initial value of object funciton is " and a fixed (20, 10) number.
  void logInitialObjective(double objective);
  // "The Iteration number is " and an integer (4).
  void logIterationNumber(int iteration);
  // "Return values of the LP solver ", integer (4) return code, fixed (12, 6) objective.
  void logSolverResult(int returnCode, double objective);
  // "The values of object funciton is " and two fixed (20, 10) numbers.
  void logObjectivePair(double previous, double current);
  // Free-form "The final strength and influence of genes matrix".
  void logFinalNetworkHeading();
  // Free-form row: 24-column reals, three per line.
  void logFinalNetworkRow(std::span<const double> row);
  // The n rows of an n x n column-major matrix, each as logFinalNetworkRow writes it, in row
  // order; the rows are rendered on up to `threads` threads (the bytes do not depend on their
  // number).
  void logFinalNetworkRows(std::span<const double> matrix, int n, int threads);
  // "The number of the non zero element ", integer (8) count, fixed (12, 6) fraction.
  void logNonZeroCount(std::int32_t count, float fraction);
  // "The Confidence Evaluation " and two fixed (12, 6) numbers.
  void logConfidence(double meanVariance, double meanDeviation);
  // "The computation is finished, please check the results file! ".
  void logClosing();
  // "The run stopped: " and `message` on one line: the last record of a failed run.
  void logRunStopped(std::string_view message);
  // "The run stopped: cancelled; no result file in this folder was replaced": the last record of
  // a run stopped at the user's request.
  void logRunCancelled();

 private:
  // Remembers `record` when one of `values` is not finite and no record was remembered before.
  void noteNonFinite(std::span<const double> values, const char* record);

  std::unique_ptr<TextRecordWriter> writer_;
  const char* firstNonFiniteRecord_ = nullptr;
};

}  // namespace kintrace
