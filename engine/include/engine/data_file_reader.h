#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/inference_run.h"
#include "engine/run_inference.h"

namespace kintrace {

// Width of a gene name: longer names are cut, shorter ones padded with blanks.
inline constexpr int geneNameWidth = 9;

// Outcome of one reading step. On failure `kind` is BadDataFile (the file cannot be opened or
// breaks the format; `message` names the file, the line number, what was expected and what was
// found) or OutOfMemory (the counts of the file need more memory than can be had).
struct ReadStatus {
  RunErrorKind kind = RunErrorKind::None;
  std::string message;

  bool ok() const { return kind == RunErrorKind::None; }
  static ReadStatus success() { return {}; }
};

// The data file's lines, one at a time, with the number of the line last read. A line ends at LF;
// a CR right before the LF belongs to the line end, and the last line needs no LF.
class DataFileLines {
 public:
  // Opens `path` for reading. On failure the message names the file and the system's reason.
  [[nodiscard]] ReadStatus open(const std::filesystem::path& path);
  void close();

  // Reads the next line into `line` (without its line end). Returns false at the end of the file
  // (or on a read error, which `readFailed` then reports); the line number then stays unchanged.
  bool next(std::string& line);
  bool readFailed() const { return readFailed_; }

  // Number of the line last returned by `next` (1-based; 0 before the first line).
  int lineNumber() const { return lineNumber_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::ifstream stream_;
  std::filesystem::path path_;
  int lineNumber_ = 0;
  bool readFailed_ = false;
};

// The header counts and names of a data file, as readDataFileHeader returns them.
struct DataFileHeader {
  int declaredDatasetCount = 0;     // K0
  int geneCount = 0;                // G
  int declaredExperimentCount = 0;  // M
  int inputCount = 0;               // P
  // N = G + P names of geneNameWidth characters: the G gene names of the file, then the names
  // given to the input rows ("Input1", "Input2", ... padded with blanks).
  std::vector<std::string> names;
};

// Reads a data file section by section into an InferenceRun. Beyond the format itself it refuses
// what would make the later stages overrun their tables or divide by zero: non-positive dataset or
// gene counts, a negative input count, fewer than 2 experiments per declared dataset, more blocks
// than declared, a block whose gene count differs from the header's, a block of fewer than 2
// experiments, experiment counts that leave no room for the blocks still declared, sampling times
// that do not increase, and counts whose tables would not fit in memory.
class DataFileReader {
 public:
  // Opens the data file at `path`.
  [[nodiscard]] ReadStatus open(const std::filesystem::path& path);
  void close() { lines_.close(); }

  // Reads the four header counts and the gene names (not the prior links) into `header`, with
  // the input rows' names appended. Allocates nothing sized by the counts beyond the N names.
  [[nodiscard]] ReadStatus readHeaderCounts(DataFileHeader& header);

  // Reads the header counts, the gene names and the prior-link rows into `run`: sets K0, G, M, P
  // and N, sizes the per-dataset tables to K0 entries, allocates geneNames, priorLinks,
  // particularNetworks, rightSingularVectors, expressionMatrix and rateMatrix filled with 0.0 and
  // fills the names and priorLinks(1..N-1, 1..N-1). Must be the first read after `open`.
  [[nodiscard]] ReadStatus readHeader(InferenceRun& run);

  // Reads the next marker or end line. At the end line sets `blockRead` to false and returns
  // success; a file whose end line follows the prior links directly is refused. Otherwise reads
  // block k = run.datasetCount + 1 into `block` (index, experiment count, first expression and
  // rate columns, timePoints, rawRows N x m, linearExpression m x N with
  // linearExpression(j, i) = 2^rawRows(i, j)), copies its gene rows into expressionMatrix
  // columns c0 + 1..c0 + m, sets experimentCounts[k - 1], adds m to experimentTotal, increments
  // run.datasetCount and sets `blockRead` to true.
  [[nodiscard]] ReadStatus readDatasetBlock(InferenceRun& run, DatasetBlock& block,
                                            bool& blockRead);

 private:
  DataFileLines lines_;
  bool headerRead_ = false;
  int experimentsRead_ = 0;  // sum of the m_k of the blocks read so far
};

// Opens the data file at `path` and reads its header counts and gene names (the convenience for
// code that needs the names without running an inference). Returns the failure of opening or
// reading, as DataFileReader does.
[[nodiscard]] ReadStatus readDataFileHeader(const std::filesystem::path& path,
                                            DataFileHeader& header);

// Name given to input row `p` (1-based): "Input<p>" padded to geneNameWidth characters, a valid
// Graphviz identifier.
std::string inputRowName(int p);

}  // namespace kintrace
