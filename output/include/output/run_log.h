#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "output/write_status.h"

namespace kintrace {

class TextRecordWriter;

// Name of the run log inside the output folder.
inline constexpr const char* runLogFileName = "Kentrace.log";

// The run log: one operation per record kind, each writing one record (CR LF line ends) in its
// fixed layout. The log is written in place (not through a temporary file) so that the records
// written before an error stay readable. A failed write is remembered and reported by `close`
// (and `status`); later records are then dropped.
class RunLog {
 public:
  RunLog();
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Creates or replaces `directory`/Kentrace.log. On failure the log stays closed and every
  // record operation does nothing.
  [[nodiscard]] WriteStatus open(const std::filesystem::path& directory);
  // Writes into `bytes` instead of a file (for tests); `bytes` must outlive the log.
  void openInMemory(std::string& bytes);
  // Flushes and closes; returns the first failure seen since `open`, if any.
  [[nodiscard]] WriteStatus close();
  const WriteStatus& status() const;

  void logMatrixRow(std::span<const double> row);
  void logInverseSingularValue(double value);
  void logExperimentCountWarning();
  void logDatasetWeight(double weight);
  void logSeparator();
  void logInitialObjective(double objective);
  void logIterationNumber(int iteration);
  void logSolverResult(int returnCode, double objective);
  void logObjectivePair(double previous, double current);
  void logFinalNetworkHeading();
  void logFinalNetworkRow(std::span<const double> row);
  void logNonZeroCount(std::int32_t count, float fraction);
  void logConfidence(double meanVariance, double meanDeviation);
  void logClosing();

 private:
  std::unique_ptr<TextRecordWriter> writer_;
};

}  // namespace kintrace
