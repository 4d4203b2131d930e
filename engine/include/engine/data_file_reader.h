#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/matrix.h"
#include "engine/solver_choice.h"
#include "output/file_formats.h"
#include "output/status.h"

namespace kintrace {

// Largest value the variable rows of a dataset block may hold. The values are base-2 logarithms of
// expression levels, and the run works on 2 raised to them: 2^30 (about 10^9) is already far beyond
// the range of any microarray scanner (16-bit scanners end at 2^16), so a larger value is a raw
// intensity written where its log2 belongs, and it would make the run's sums overflow.
inline constexpr double maxLog2Level = 30.0;

// Smallest value the variable rows may hold. The run works on 2 raised to each value, and 2^-1022
// is the smallest normal double: below it the numbers are subnormal, carry fewer and fewer digits
// (2^-1074 has one), and GLPK cannot form scale factors for programmes built from them.
inline constexpr double minLog2Level = -1022.0;

// Largest magnitude of a prior link. A prior link fixes a link's strength, which the data give in
// units of order 1 (log2 levels per time unit); 10^6 leaves ample room for any chosen value, and a
// larger one makes the row programmes' right-hand sides so large that the solvers lose the
// precision that the other links of the row need (10^308 made GLPK fail an internal assertion).
inline constexpr double maxPriorLinkMagnitude = 1e6;

// Most dataset blocks a data file may declare. A block is one time course; the window and the
// format's users work with a handful (the public data sets have at most 10), and every block adds
// N row programmes to each of up to 100 passes and four N x N tables to the run, so a thousand
// blocks of a few hundred genes already needs days and gigabytes. 256 leaves ample room above
// every real use and refuses at its header line a file of many tiny blocks before any is read.
inline constexpr int maxDatasetBlocks = 256;

// A data file read whole, once: the bytes that every reading of a run takes (the leave-one-out
// runs of a stability stage included) and that run.json's digest describes, with what the system
// said of the file when it was opened.
struct DataFileBytes {
  std::filesystem::path path;                // as the caller named it
  std::shared_ptr<const std::string> bytes;  // never null once read
  bool regularFile = false;                  // false: a pipe or a device
  std::uint64_t device = 0;                  // st_dev and st_ino of the opened file
  std::uint64_t inode = 0;
};

// What a reader of a data file takes: anything that can be read to its end (the command line
// reads a pipe), or only a regular file. A reader whose caller cannot be interrupted while open()
// waits for a FIFO's writer (a worker thread of the window, Python or R) takes regularOnly: the
// file is then opened without waiting and refused unread when it is not a regular file, on the
// descriptor it would read, so that nothing put at the path after a caller's own check can hold it.
enum class DataFileKinds { anyReadable, regularOnly };

// Opens `path` and reads all of it, up to maxWholeInputBytes (text_input.h), so that its size is
// known before any of its counts is believed and later changes to the file cannot reach the run.
// On failure the message names the file and the reason ("no such file", "too many levels of
// symbolic links", "it is a directory", "it is a FIFO (named pipe), not a regular file" under
// regularOnly, a line too long, a file too large, ...).
[[nodiscard]] Status readDataFileBytes(const std::filesystem::path& path, DataFileBytes& file,
                                       DataFileKinds kinds = DataFileKinds::anyReadable);

// The data file's lines, one at a time, with the number of the line last read. A line ends at LF,
// CR LF or a CR on its own; the last line needs no line end. The whole input is in memory
// (readDataFileBytes).
class DataFileLines {
 public:
  DataFileLines() = default;
  DataFileLines(const DataFileLines&) = delete;
  DataFileLines& operator=(const DataFileLines&) = delete;

  // Reads the file at `path` whole (readDataFileBytes) and opens its lines.
  [[nodiscard]] Status open(const std::filesystem::path& path,
                            DataFileKinds kinds = DataFileKinds::anyReadable);
  // Reads the lines of `text`, named `name` in messages, instead of a file.
  void openText(std::string text, const std::filesystem::path& name);
  // Reads the lines of bytes already read, sharing them.
  void openBytes(const DataFileBytes& file);
  void close();

  // Reads the next line into `line` (without its line end). Returns false at the end of the input
  // or at a line longer than maxLineBytes: `failure` then holds the message naming its line, empty
  // at a plain end. The line number then stays unchanged.
  bool next(std::string& line);
  bool readFailed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }

  // Number of the line last returned by `next` (1-based; 0 before the first line).
  int lineNumber() const { return lineNumber_; }
  const std::filesystem::path& path() const { return path_; }
  // Size of the whole input in bytes, known from the moment it is opened.
  std::uintmax_t totalBytes() const { return text_.size(); }

 private:
  std::shared_ptr<const std::string> bytes_;
  std::string_view text_;
  std::size_t position_ = 0;
  std::filesystem::path path_;
  int lineNumber_ = 0;
  std::string failure_;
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
  // One line for each gene whose name becomes equal to an earlier gene's when both are cut to
  // geneNameWidth characters, naming both as the file writes them.
  std::vector<std::string> warnings;
};

// One dataset block as read from the data file.
struct DatasetBlock {
  int index = 0;                   // k, 1-based
  int experimentCount = 0;         // m_k
  int firstExpressionColumn = 0;   // c0: experiments of the blocks before this one
  int firstRateColumn = 0;         // c1: rate columns of the blocks before this one, c0 - (k - 1)
  std::string marker;              // the block's marker line as read
  std::vector<double> timePoints;  // t(1..m) at [0..m-1]
  Matrix rawRows;                  // N x m, the variable rows' values as read (log2 levels)
};

// Reads a data file section by section. Beyond the format itself it refuses
// what would make the later stages overrun their tables, divide by zero or overflow: non-positive
// dataset or gene counts, a negative input count, fewer than 2 experiments per declared dataset,
// counts that the file is too short to hold (each value takes at least two bytes: one character
// and a separator), more blocks than declared, a block whose gene count differs from the header's,
// a block of fewer than 2 experiments, experiment counts that leave no room for the blocks still
// declared, sampling times that do not increase, a variable value outside minLog2Level..maxLog2Level,
// a prior link beyond maxPriorLinkMagnitude, more than maxDatasetBlocks datasets, and counts
// whose tables would not fit in memory. All of these are BadDataFile failures naming the line.
// Storage is sized by what the file has shown it holds: the counts are checked against the file's
// size before anything is allocated from them, and a block's tables are allocated when it is read.
class DataFileReader {
 public:
  // Opens the data file at `path` (readDataFileBytes).
  [[nodiscard]] Status open(const std::filesystem::path& path,
                            DataFileKinds kinds = DataFileKinds::anyReadable);
  // Reads `text`, named `name` in messages, as the data file.
  void openText(std::string text, const std::filesystem::path& name);
  // Reads bytes already read (readDataFileBytes) as the data file.
  void openBytes(const DataFileBytes& file);
  void close() { lines_.close(); }

  // Reads the file as if its dataset block `block` (1-based, in file order) were not there: the
  // header's dataset count is taken as one less and its experiment total as `experimentCount`
  // less, that block is read (and checked as the whole file would be) but not returned, and the
  // blocks after it are numbered as in a file without it. The block must hold `experimentCount`
  // experiments, or reading it fails. Call before readHeader.
  void leaveOut(int block, int experimentCount);

  // Warnings about the names read so far (see DataFileHeader::warnings).
  const std::vector<std::string>& warnings() const { return warnings_; }

  // The most memory the run may use in all (--max-memory; 0: no figure of the user's). The
  // header's counts are checked against the smallest of it and the limits the system sets
  // (cgroup, RLIMIT_AS and RLIMIT_DATA, available memory).
  void limitMemory(double maxMemoryBytes) { maxMemoryBytes_ = maxMemoryBytes; }
  // The run's solver choice, for that check: a run in the row-space form holds one N x N
  // matrix per dataset and its row-space columns instead of four N x N matrices. Counted so
  // for SolverChoice::rowSpace, and for SolverChoice::automatic where the tableau form is not
  // certain (4 N > largestTableauProgramme).
  void countTablesFor(SolverChoice solver) { solver_ = solver; }

  // Reads the four header counts and the gene names (not the prior links) into `header`, with
  // the input rows' names appended. Allocates nothing sized by the counts beyond the N names.
  [[nodiscard]] Status readHeaderCounts(DataFileHeader& header);

  // Reads the header counts, the gene names (with the input rows' names appended) and the
  // prior-link rows: fills `header` and sets `priorLinks` to N x N with the file's values in
  // (1..N-1, 1..N-1) and 0.0 in row and column N. Must be the first read after `open`. The counts
  // are checked against the file's size and the memory the run may use before anything is sized
  // by them.
  [[nodiscard]] Status readHeader(DataFileHeader& header, Matrix& priorLinks);

  // Reads the next marker or end line. At the end line sets `blockRead` to false and returns
  // success; a file whose end line follows the prior links directly is refused. Otherwise reads
  // the next block k into `block` (index, experiment count, first expression and rate columns,
  // timePoints and rawRows N x m, the values as read) and sets `blockRead` to true.
  [[nodiscard]] Status readDatasetBlock(DatasetBlock& block, bool& blockRead);

 private:
  DataFileLines lines_;
  std::vector<std::string> warnings_;
  DataFileHeader counts_;  // the header's counts, once it is read (names and warnings left empty)
  bool headerRead_ = false;
  int blocksRead_ = 0;
  int experimentsRead_ = 0;  // sum of the m_k of the blocks read so far
  double maxMemoryBytes_ = 0.0;
  SolverChoice solver_ = SolverChoice::tableau;
  // The block read but not returned (0: none), its experiments, the counts as the file states
  // them, and the blocks and experiments of the file read so far, that block included.
  int leftOutBlock_ = 0;
  int leftOutExperiments_ = 0;
  DataFileHeader fileCounts_;
  int fileBlocksRead_ = 0;
  int fileExperimentsRead_ = 0;

  // Reads block `place.k` from its count row on into `block`.
  Status readBlockBody(const std::string& marker, int k, const DataFileHeader& counts,
                       int experimentsBefore, DatasetBlock& block);
};

// Opens the data file at `path` and reads its header counts and gene names (the convenience for
// code that needs the names without running an inference). Returns the failure of opening or
// reading, as DataFileReader does.
[[nodiscard]] Status readDataFileHeader(const std::filesystem::path& path,
                                            DataFileHeader& header,
                                            DataFileKinds kinds = DataFileKinds::anyReadable);

// The name the reader keeps of a gene name as written: cut to at most geneNameWidth bytes without
// splitting a UTF-8 character, then padded with blanks to geneNameWidth.
std::string storedGeneName(const std::string& name);

// Name given to input row `p` (1-based): "Input<p>" padded to geneNameWidth characters, a valid
// Graphviz identifier.
std::string inputRowName(int p);

}  // namespace kintrace
