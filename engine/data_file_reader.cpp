// Reader of the multiple-dataset data file: a fixed sequence of label lines, free-form rows of
// counts and numbers, gene names, and dataset blocks up to the END line.
#include "engine/data_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string_view>

#include "engine/decimal_number.h"
#include "engine/memory_budget.h"
#include "engine/text_input.h"
#include "output/number_text.h"

namespace kintrace {

namespace {

// Fewest bytes a value of the file can take: one character and the blank, comma or line end that
// separates it from what follows (the END line always follows the values).
constexpr double leastBytesPerValue = 2.0;

// Bytes the allocator adds to each heap block, taken generously for the estimate of a run's needs.
constexpr double heapBlockOverhead = 32.0;

std::string quotedText(std::string_view text) { return quotedForMessage(text); }

std::string describeFile(const std::filesystem::path& path) {
  return controlCharactersEscaped(path.string());
}

Status badFile(std::string message) {
  return Status::badDataFile(std::move(message));
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The end line: columns 1 to 3 hold exactly "END" (a shorter line counts as blank-padded).
bool isEndLine(const std::string& line) {
  return line.size() >= 3 && line.compare(0, 3, "END") == 0;
}

bool hasIntegerForm(std::string_view token) {
  std::size_t pos = 0;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
  if (pos == token.size()) return false;
  return std::all_of(token.begin() + static_cast<std::ptrdiff_t>(pos), token.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Free-form reading of rows: a row starts at the start of a new line; its values are separated by
// blanks, tabs, commas or line ends and it continues over as many lines as it needs. What follows
// the last value a row needs on its last line is never looked at.
class RowReader {
 public:
  explicit RowReader(DataFileLines& lines) : lines_(lines) {}

  // Skips one label line; its content is not looked at.
  Status skipLabel(const std::string& what) {
    std::string ignored;
    if (!lines_.next(ignored)) return endOfFile(what);
    return Status::success();
  }

  // Starts a new row at the next line.
  Status startRow(const std::string& what) {
    if (!lines_.next(line_)) return endOfFile(what);
    pos_ = 0;
    separatorComma_ = true;  // a comma before the first value stands for an empty value
    return Status::success();
  }

  Status readInteger(int& value, const std::string& what) {
    std::string_view token;
    if (Status status = nextToken(token, what); !status.ok()) return status;
    if (Status status = refuseRepeatCount(token, what); !status.ok()) return status;
    long long parsed = 0;
    std::string_view digits = token;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!hasIntegerForm(token)) return foundHere(what + " (an integer)", quotedText(token));
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (result.ec != std::errc() || parsed > std::numeric_limits<int>::max() ||
        parsed < std::numeric_limits<int>::min()) {
      return foundHere(what + " (an integer from " +
                           std::to_string(std::numeric_limits<int>::min()) + " to " +
                           std::to_string(std::numeric_limits<int>::max()) + ")",
                       quotedText(token));
    }
    value = static_cast<int>(parsed);
    return Status::success();
  }

  Status readReal(double& value, const std::string& what) {
    std::string_view token;
    if (Status status = nextToken(token, what); !status.ok()) return status;
    if (Status status = refuseRepeatCount(token, what); !status.ok()) return status;
    const DecimalNumber number = readDecimalNumber(token);
    if (number.form == DecimalNumberForm::NotANumber) {
      return foundHere(what + " (a number)", quotedText(token));
    }
    if (number.form == DecimalNumberForm::OutOfRange) {
      return foundHere(what + " (a number within double precision's range)", quotedText(token));
    }
    value = number.value;
    return Status::success();
  }

  // A gene name: the first value of its row, either a text in quotes (" or '; a doubled quote
  // inside stands for one) or the characters up to the next blank, tab, comma, slash or line end.
  // Stored in `name` whole; storedName() cuts it.
  Status readName(std::string& name, const std::string& what) {
    if (Status status = skipSeparators(what); !status.ok()) return status;
    name.clear();
    const char first = line_[pos_];
    if (first == '"' || first == '\'') {
      ++pos_;
      // Each pass takes one character of the name; a quote ends the name unless it is doubled.
      for (;;) {
        if (pos_ >= line_.size()) {
          return foundHere(what + " closed by " + std::string(1, first), "the end of the line");
        }
        if (line_[pos_] == first) {
          if (pos_ + 1 < line_.size() && line_[pos_ + 1] == first) {
            name += first;
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        name += line_[pos_++];
      }
    } else {
      while (pos_ < line_.size() && !isBlank(line_[pos_]) && line_[pos_] != ',' &&
             line_[pos_] != '/') {
        name += line_[pos_++];
      }
    }
    separatorComma_ = false;
    return Status::success();
  }

  // The message of an error found on the line last read.
  Status foundHere(const std::string& expected, const std::string& found) const {
    return badFile(describeFile(lines_.path()) + ", line " + std::to_string(lines_.lineNumber()) +
                   ": expected " + expected + ", found " + found);
  }

  Status endOfFile(const std::string& what) const {
    if (lines_.readFailed()) {
      return badFile(lines_.failure() + " (" + what + " expected there)");
    }
    return badFile(describeFile(lines_.path()) + ", line " +
                   std::to_string(lines_.lineNumber() + 1) + ": expected " + what +
                   ", found the end of the file");
  }

 private:
  // Moves to the start of the next value, reading further lines while the current one holds no
  // more values. Refuses an empty value (a comma right after another comma or at the row's start)
  // and a slash, which would end the row before it is complete.
  Status skipSeparators(const std::string& what) {
    // Each pass looks at one character of the current line, or reads the next line once the
    // current one is used up; it ends at the first character of a value.
    for (;;) {
      if (pos_ >= line_.size()) {
        if (!lines_.next(line_)) return endOfFile(what);
        pos_ = 0;
        continue;
      }
      const char c = line_[pos_];
      if (isBlank(c)) {
        ++pos_;
      } else if (c == ',') {
        if (separatorComma_) return foundHere(what, "an empty value before a comma");
        separatorComma_ = true;
        ++pos_;
      } else if (c == '/') {
        return foundHere(what, "a slash (a row cannot end before all its values)");
      } else {
        return Status::success();
      }
    }
  }

  Status nextToken(std::string_view& token, const std::string& what) {
    if (Status status = skipSeparators(what); !status.ok()) return status;
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !isBlank(line_[pos_]) && line_[pos_] != ',' &&
           line_[pos_] != '/') {
      ++pos_;
    }
    token = std::string_view(line_).substr(start, pos_ - start);
    separatorComma_ = false;
    return Status::success();
  }

  Status refuseRepeatCount(std::string_view token, const std::string& what) const {
    if (token.find('*') == std::string_view::npos) return Status::success();
    return foundHere(what, "the repeat count " + quotedText(token) + " (write each value out)");
  }

  DataFileLines& lines_;
  std::string line_;
  std::size_t pos_ = 0;
  bool separatorComma_ = true;  // a comma has been passed since the last value
};

std::string countText(int value) { return std::to_string(value); }

}  // namespace

std::string storedGeneName(const std::string& name) {
  std::string stored = name.substr(0, utf8CutLength(name, geneNameWidth));
  stored.resize(geneNameWidth, ' ');
  return stored;
}

std::string inputRowName(int p) {
  std::string name = "Input" + std::to_string(p);
  if (name.size() > static_cast<std::size_t>(geneNameWidth)) name = "I" + std::to_string(p);
  name.resize(geneNameWidth, ' ');
  return name;
}

Status readDataFileBytes(const std::filesystem::path& path, DataFileBytes& file,
                         DataFileKinds kinds) {
  file = DataFileBytes{};
  file.path = path;
  // Without waiting for a FIFO's writer: a regular file reads the same with O_NONBLOCK.
  const bool regularOnly = kinds == DataFileKinds::regularOnly;
  const int descriptor =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK | O_NOCTTY : 0));
  if (descriptor < 0) {
    return badFile("cannot open data file " + describeFile(path) + ": " + openFailureReason(errno));
  }
  if (regularOnly) {
    if (const std::string kind = nonRegularKind(descriptor); !kind.empty()) {
      ::close(descriptor);
      return badFile("cannot read data file " + describeFile(path) + ": it is " + kind +
                     ", not a regular file");
    }
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    const int error = errno;
    ::close(descriptor);
    return badFile("cannot open data file " + describeFile(path) + ": " + std::strerror(error));
  }
  if (S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return badFile("cannot open data file " + describeFile(path) + ": it is a directory");
  }
  file.regularFile = S_ISREG(status.st_mode);
  file.device = static_cast<std::uint64_t>(status.st_dev);
  file.inode = static_cast<std::uint64_t>(status.st_ino);
  if (file.regularFile && static_cast<std::uintmax_t>(status.st_size) > maxWholeInputBytes) {
    ::close(descriptor);
    return badFile(describeFile(path) + ": the file is larger than " +
                   std::to_string(maxWholeInputBytes / (1024 * 1024)) +
                   " MiB, the largest data file read");
  }
  auto text = std::make_shared<std::string>();
  if (file.regularFile) text->reserve(static_cast<std::size_t>(status.st_size));
  std::string message;
  const bool read = readWholeTextFrom(descriptor, describeFile(path), *text, message);
  ::close(descriptor);
  if (!read) return badFile(message);
  file.bytes = std::move(text);
  return Status::success();
}

Status DataFileLines::open(const std::filesystem::path& path, DataFileKinds kinds) {
  close();
  path_ = path;
  DataFileBytes file;
  if (Status status = readDataFileBytes(path, file, kinds); !status.ok()) return status;
  openBytes(file);
  return Status::success();
}

void DataFileLines::openText(std::string text, const std::filesystem::path& name) {
  DataFileBytes file;
  file.path = name;
  file.bytes = std::make_shared<const std::string>(std::move(text));
  openBytes(file);
}

void DataFileLines::openBytes(const DataFileBytes& file) {
  close();
  path_ = file.path;
  bytes_ = file.bytes;
  text_ = bytes_ ? std::string_view(*bytes_) : std::string_view();
}

void DataFileLines::close() {
  bytes_.reset();
  text_ = {};
  position_ = 0;
  lineNumber_ = 0;
  failure_.clear();
}

bool DataFileLines::next(std::string& line) {
  if (!failure_.empty() || position_ >= text_.size()) return false;
  std::size_t end = text_.find_first_of("\r\n", position_);
  if (end == std::string_view::npos) end = text_.size();
  if (end - position_ > maxLineBytes) {
    failure_ = describeFile(path_) + ", line " + std::to_string(lineNumber_ + 1) +
               ": the line is longer than " + std::to_string(maxLineBytes / (1024 * 1024)) +
               " MiB, the longest line read (is this a data file?)";
    return false;
  }
  line.assign(text_, position_, end - position_);
  position_ = end;
  if (position_ < text_.size()) {
    position_ += text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1;
  }
  ++lineNumber_;
  return true;
}

Status DataFileReader::open(const std::filesystem::path& path, DataFileKinds kinds) {
  headerRead_ = false;
  blocksRead_ = 0;
  experimentsRead_ = 0;
  warnings_.clear();
  return lines_.open(path, kinds);
}

void DataFileReader::openText(std::string text, const std::filesystem::path& name) {
  headerRead_ = false;
  blocksRead_ = 0;
  experimentsRead_ = 0;
  warnings_.clear();
  lines_.openText(std::move(text), name);
}

void DataFileReader::openBytes(const DataFileBytes& file) {
  headerRead_ = false;
  blocksRead_ = 0;
  experimentsRead_ = 0;
  warnings_.clear();
  lines_.openBytes(file);
}

namespace {

// One header count: its label line, then the row that holds it.
Status readCount(RowReader& rows, const std::string& what, int& value) {
  if (Status status = rows.skipLabel("a label line before " + what); !status.ok()) {
    return status;
  }
  if (Status status = rows.startRow(what); !status.ok()) return status;
  return rows.readInteger(value, what);
}

// Refuses a count whose values the file is too short to hold: `values` values of at least
// leastBytesPerValue bytes each must fit in the file's `fileBytes`. Checked right after the count
// is read, so that the message names its line, and before anything is sized by it.
Status checkFileHolds(const RowReader& rows, double values, std::uintmax_t fileBytes,
                          const std::string& what, const std::string& found) {
  const double needed = values * leastBytesPerValue;
  if (needed <= static_cast<double>(fileBytes)) return Status::success();
  return rows.foundHere(what + " that the file's " + std::to_string(fileBytes) +
                            " bytes can hold (a value takes at least 2 bytes)",
                        found + ", which need at least " + fixedNumberText(needed, 0) + " bytes");
}

// Reads the four counts of the header and refuses those the run cannot work with; each is
// checked as soon as it is read, so that the message names its line.
Status readCounts(RowReader& rows, std::uintmax_t fileBytes, DataFileHeader& header) {
  const int& k0 = header.declaredDatasetCount;
  if (Status status = readCount(rows, "the number of datasets", header.declaredDatasetCount);
      !status.ok()) {
    return status;
  }
  if (k0 < 1) return rows.foundHere("a number of datasets of at least 1", countText(k0));
  if (k0 > maxDatasetBlocks) {
    return rows.foundHere("a number of datasets of at most " + std::to_string(maxDatasetBlocks) +
                              " (each is one time course)",
                          countText(k0));
  }

  if (Status status = readCount(rows, "the number of genes", header.geneCount); !status.ok()) {
    return status;
  }
  if (header.geneCount < 1) {
    return rows.foundHere("a number of genes of at least 1", countText(header.geneCount));
  }
  // Each gene name is at least one character on a line of its own.
  if (Status status = checkFileHolds(rows, header.geneCount, fileBytes, "a number of genes",
                                         countText(header.geneCount) + " (names)");
      !status.ok()) {
    return status;
  }

  if (Status status =
          readCount(rows, "the total number of experiments", header.declaredExperimentCount);
      !status.ok()) {
    return status;
  }
  const long long leastExperiments = 2LL * k0;
  if (header.declaredExperimentCount < leastExperiments) {
    return rows.foundHere("a total number of experiments of at least " +
                              std::to_string(leastExperiments) + " (2 for each of the " +
                              countText(k0) + " datasets)",
                          countText(header.declaredExperimentCount));
  }
  // Every experiment holds a value of every gene.
  if (Status status = checkFileHolds(
          rows, static_cast<double>(header.declaredExperimentCount) * header.geneCount, fileBytes,
          "a total number of experiments",
          countText(header.declaredExperimentCount) + " experiments of " +
              countText(header.geneCount) + " genes");
      !status.ok()) {
    return status;
  }

  if (Status status = readCount(rows, "the number of input rows", header.inputCount);
      !status.ok()) {
    return status;
  }
  if (header.inputCount < 0) {
    return rows.foundHere("a number of input rows of at least 0", countText(header.inputCount));
  }
  const long long variables = static_cast<long long>(header.geneCount) + header.inputCount;
  if (variables > std::numeric_limits<int>::max()) {
    return rows.foundHere("genes and input rows that add up to at most " +
                              std::to_string(std::numeric_limits<int>::max()),
                          std::to_string(variables));
  }
  // N - 1 rows of N - 1 prior links, and N values in every experiment.
  const double n = static_cast<double>(variables);
  return checkFileHolds(rows, (n - 1.0) * (n - 1.0) + n * header.declaredExperimentCount, fileBytes,
                        "a number of input rows",
                        countText(header.inputCount) + " input rows (" + std::to_string(variables) +
                            " variables: " + std::to_string(variables - 1) +
                            " rows of as many prior links, and " + std::to_string(variables) +
                            " values in each of the " + countText(header.declaredExperimentCount) +
                            " experiments)");
}

// Refuses counts whose tables need more memory than the run may use, before anything is allocated
// (zero-filling a table larger than memory would otherwise get the program killed).
Status checkMemory(const DataFileLines& lines, const DataFileHeader& header, double bytes,
                   double maxMemoryBytes) {
  const MemoryBudget budget = currentMemoryBudget(maxMemoryBytes);
  if (!budget.known() || bytes <= budget.bytes) return Status::success();
  return Status::badDataFile(
      describeFile(lines.path()) + ", line " + std::to_string(lines.lineNumber()) +
      ": the header's counts (" + countText(header.declaredDatasetCount) + " datasets, " +
      countText(header.geneCount) + " genes, " + countText(header.declaredExperimentCount) +
      " experiments, " + countText(header.inputCount) + " input rows) need " + memoryText(bytes) +
      " for the run's tables, more than the " + memoryText(budget.bytes < 0 ? 0 : budget.bytes) +
      " left under " + budget.source);
}

// Bytes of the tables a run holds at its peak: the header's arrays, the joint stage's matrices,
// the co-expression matrices and one dataset block at its largest. Per dataset four N x N matrices
// in the tableau form (V, J, the null-space coefficients and the particular network's copy), one
// in the row-space form (J) and the row-space columns, at most N x (m_k - 1).
double runTableBytes(const DataFileHeader& header, bool rowSpaceForm) {
  const double k0 = header.declaredDatasetCount;
  const double g = header.geneCount;
  const double m = header.declaredExperimentCount;
  const double n = g + header.inputCount;
  const double datasetMatrices = rowSpaceForm ? 1.0 : 4.0;
  const double doubles = n * n * (datasetMatrices * k0 + 4.0) + g * g * 2.0 + g * (2.0 * m - k0) +
                         2.0 * n * m + (rowSpaceForm ? n * m : 0.0);
  // Four matrices per dataset, each with its own heap block, and three per-dataset table entries.
  const double perDataset = 4.0 * (sizeof(Matrix) + heapBlockOverhead) + 3.0 * sizeof(double);
  return doubles * sizeof(double) + k0 * perDataset + n * sizeof(std::string);
}

// Reads the G gene names, then names the P input rows. Names that become equal when cut are kept
// (the run tells its variables apart by position) and reported in `header.warnings`.
Status readNames(RowReader& rows, DataFileHeader& header) {
  const int n = header.geneCount + header.inputCount;
  header.names.assign(static_cast<std::size_t>(n), std::string(geneNameWidth, ' '));
  std::map<std::string, std::pair<int, std::string>> firstByStoredName;
  // Each pass reads the name of gene i from its own row.
  for (int i = 1; i <= header.geneCount; ++i) {
    const std::string what = "the name of gene " + std::to_string(i);
    std::string name;
    if (Status status = rows.startRow(what); !status.ok()) return status;
    if (Status status = rows.readName(name, what); !status.ok()) return status;
    header.names[i - 1] = storedGeneName(name);
    const auto [first, isNew] = firstByStoredName.try_emplace(header.names[i - 1], i, name);
    if (!isNew) {
      header.warnings.push_back(
          "genes " + std::to_string(first->second.first) + " (" + quotedText(first->second.second) +
          ") and " + std::to_string(i) + " (" + quotedText(name) +
          ") have the same name when cut to " + std::to_string(geneNameWidth) + " characters, " +
          quotedText(header.names[i - 1]) + "; the output files cannot tell them apart by name");
    }
  }
  for (int p = 1; p <= header.inputCount; ++p) {
    header.names[header.geneCount + p - 1] = inputRowName(p);
  }
  return Status::success();
}

}  // namespace

Status DataFileReader::readHeaderCounts(DataFileHeader& header) {
  RowReader rows(lines_);
  if (Status status = readCounts(rows, lines_.totalBytes(), header); !status.ok()) {
    return status;
  }
  const double nameBytes =
      (static_cast<double>(header.geneCount) + header.inputCount) * sizeof(std::string);
  if (Status status = checkMemory(lines_, header, nameBytes, maxMemoryBytes_); !status.ok()) {
    return status;
  }
  if (Status status = rows.skipLabel("a label line before the gene names"); !status.ok()) {
    return status;
  }
  const Status status = readNames(rows, header);
  warnings_ = header.warnings;
  return status;
}

namespace {

// The N - 1 rows of N - 1 prior links into priorLinks(1..N-1, 1..N-1); row N and column N stay
// 0.0.
Status readPriorLinks(RowReader& rows, int n, Matrix& priorLinks) {
  if (Status status = rows.skipLabel("a label line before the prior links"); !status.ok()) {
    return status;
  }
  for (int i = 1; i <= n - 1; ++i) {
    const std::string what =
        "row " + std::to_string(i) + " of the prior links (" + std::to_string(n - 1) + " numbers)";
    if (Status status = rows.startRow(what); !status.ok()) return status;
    for (int j = 1; j <= n - 1; ++j) {
      if (Status status = rows.readReal(priorLinks(i, j), what); !status.ok()) return status;
      if (std::fabs(priorLinks(i, j)) > maxPriorLinkMagnitude) {
        return rows.foundHere("prior links of magnitude at most 1e6 in " + what,
                              seventeenDigitText(priorLinks(i, j)) + " as link " +
                                  std::to_string(j) +
                                  ". A prior link fixes a link's strength, which is of order 1; "
                                  "a value this large leaves the row programmes no precision");
      }
    }
  }
  return Status::success();
}

// Where a dataset block stands in the file: its number k and the counts of the header and of the
// blocks read before it.
struct BlockPlace {
  int k = 0;
  const DataFileHeader& header;
  int experimentsBefore = 0;  // sum of the m of the blocks before this one
  std::string name;           // "dataset block <k>", for messages
};

// The block's gene count, which must be the header's, and its number of experiments m, at least 2
// and small enough to leave 2 experiments for every block still declared after it.
Status readBlockCounts(RowReader& rows, const BlockPlace& place, int& m) {
  for (int label = 0; label < 2; ++label) {
    if (Status status = rows.skipLabel("a label line of " + place.name); !status.ok()) {
      return status;
    }
  }
  const int g = place.header.geneCount;
  const int k0 = place.header.declaredDatasetCount;
  const int declared = place.header.declaredExperimentCount;
  const std::string countsWhat = "the gene count and the number of experiments of " + place.name;
  if (Status status = rows.startRow(countsWhat); !status.ok()) return status;
  int blockGenes = 0;
  if (Status status = rows.readInteger(blockGenes, "the gene count of " + place.name);
      !status.ok()) {
    return status;
  }
  if (blockGenes != g) {
    return rows.foundHere("the header's gene count " + countText(g) + " in " + place.name,
                          countText(blockGenes));
  }
  if (Status status = rows.readInteger(m, "the number of experiments of " + place.name);
      !status.ok()) {
    return status;
  }
  if (m < 2) {
    return rows.foundHere("at least 2 experiments in " + place.name, countText(m));
  }
  // The blocks still declared after this one need 2 experiments each, so the declared total
  // leaves this block at most `room`; this keeps every block's columns of the run's expression
  // and rate tables inside those tables.
  const long long room =
      static_cast<long long>(declared) - place.experimentsBefore - 2LL * (k0 - place.k);
  if (m > room) {
    return rows.foundHere("at most " + std::to_string(room) + " experiments in " + place.name +
                              " (the declared total of " + countText(declared) + " less the " +
                              countText(place.experimentsBefore) +
                              " of the blocks before it and 2 for " +
                              "each block still declared after it)",
                          countText(m));
  }
  return Status::success();
}

// The m sampling times into `times`, strictly increasing (the rates divide by their differences).
Status readSamplingTimes(RowReader& rows, const BlockPlace& place, std::vector<double>& times) {
  const int m = static_cast<int>(times.size());
  if (Status status = rows.skipLabel("a label line of " + place.name); !status.ok()) {
    return status;
  }
  const std::string timesWhat = "the " + countText(m) + " sampling times of " + place.name;
  if (Status status = rows.startRow(timesWhat); !status.ok()) return status;
  for (int j = 1; j <= m; ++j) {
    double& time = times[static_cast<std::size_t>(j - 1)];
    if (Status status = rows.readReal(time, timesWhat); !status.ok()) return status;
    if (j > 1 && !(time > times[static_cast<std::size_t>(j - 2)])) {
      return rows.foundHere("sampling times that increase in " + place.name,
                            "time " + std::to_string(j) + " = " + seventeenDigitText(time) +
                                " after time " + std::to_string(j - 1) + " = " +
                                seventeenDigitText(times[static_cast<std::size_t>(j - 2)]));
    }
  }
  return Status::success();
}

// The spare value of the block: read, so that its form is checked, and not used.
Status skipSpareValue(RowReader& rows, const BlockPlace& place) {
  if (Status status = rows.skipLabel("a label line of " + place.name); !status.ok()) {
    return status;
  }
  const std::string spareWhat = "the spare value of " + place.name;
  double spare = 0.0;
  if (Status status = rows.startRow(spareWhat); !status.ok()) return status;
  return rows.readReal(spare, spareWhat);
}

// The N variable rows of the block (genes in name order, then the input rows), m values each,
// into `values` (N x m), refusing a value outside minLog2Level..maxLog2Level.
Status readVariableRows(RowReader& rows, const BlockPlace& place, Matrix& values) {
  const int n = values.rows();
  const int m = values.columns();
  if (Status status = rows.skipLabel("a label line of " + place.name); !status.ok()) {
    return status;
  }
  for (int i = 1; i <= n; ++i) {
    const std::string what =
        "row " + std::to_string(i) + " of " + place.name + " (" + countText(m) + " numbers)";
    if (Status status = rows.startRow(what); !status.ok()) return status;
    for (int j = 1; j <= m; ++j) {
      double value = 0.0;
      if (Status status = rows.readReal(value, what); !status.ok()) return status;
      if (value > maxLog2Level) {
        const std::string found = seventeenDigitText(value) + " as value " + std::to_string(j);
        return rows.foundHere(
            "log2 levels of at most " + std::to_string(static_cast<int>(maxLog2Level)) + " in " +
                what,
            std::string(found) +
                ". The data file holds base-2 logarithms of expression levels, and 2 raised to " +
                "this value is beyond the range of any microarray (is it a raw intensity?); " +
                "kintrace-cli import --scale linear converts linear values to log2");
      }
      if (value < minLog2Level) {
        const std::string found = seventeenDigitText(value) + " as value " + std::to_string(j);
        return rows.foundHere(
            "log2 levels of at least " + std::to_string(static_cast<int>(minLog2Level)) + " in " +
                what,
            std::string(found) +
                ". The data file holds base-2 logarithms of expression levels, and 2 raised to " +
                "this value is no measured level; the run cannot compute with it");
      }
      values(i, j) = value;
    }
  }
  return Status::success();
}

}  // namespace

Status DataFileReader::readHeader(DataFileHeader& header, Matrix& priorLinks) {
  RowReader rows(lines_);
  header = DataFileHeader{};
  if (Status status = readCounts(rows, lines_.totalBytes(), header); !status.ok()) {
    return status;
  }
  const bool rowSpaceForm =
      solver_ == SolverChoice::rowSpace ||
      (solver_ == SolverChoice::automatic &&
       4.0 * (static_cast<double>(header.geneCount) + header.inputCount) > largestTableauProgramme);
  if (Status status =
          checkMemory(lines_, header, runTableBytes(header, rowSpaceForm), maxMemoryBytes_);
      !status.ok()) {
    return status;
  }
  if (Status status = rows.skipLabel("a label line before the gene names"); !status.ok()) {
    return status;
  }
  const Status namesRead = readNames(rows, header);
  warnings_ = header.warnings;
  if (!namesRead.ok()) return namesRead;

  const int n = header.geneCount + header.inputCount;
  priorLinks = Matrix(n, n);
  if (Status status = readPriorLinks(rows, n, priorLinks); !status.ok()) return status;
  fileCounts_ = header;
  fileCounts_.names.clear();
  fileCounts_.warnings.clear();
  if (leftOutBlock_ > 0) {
    header.declaredDatasetCount -= 1;
    header.declaredExperimentCount -= leftOutExperiments_;
  }
  counts_ = header;
  counts_.names.clear();
  counts_.warnings.clear();
  headerRead_ = true;
  blocksRead_ = 0;
  experimentsRead_ = 0;
  fileBlocksRead_ = 0;
  fileExperimentsRead_ = 0;
  return Status::success();
}

void DataFileReader::leaveOut(int block, int experimentCount) {
  leftOutBlock_ = block;
  leftOutExperiments_ = experimentCount;
}

Status DataFileReader::readDatasetBlock(DatasetBlock& block, bool& blockRead) {
  blockRead = false;
  RowReader rows(lines_);
  if (!headerRead_) {
    return badFile(describeFile(lines_.path()) + ": the header must be read before a dataset");
  }
  for (;;) {
    const int k = blocksRead_ + 1;
    const int k0 = counts_.declaredDatasetCount;

    std::string marker;
    if (!lines_.next(marker)) {
      return rows.endOfFile("the marker line of dataset block " + std::to_string(k) +
                            " or the END line");
    }
    if (isEndLine(marker)) {
      if (blocksRead_ == 0) {
        return rows.foundHere("at least one dataset block before the END line",
                              "the END line right after the prior links");
      }
      return Status::success();
    }
    if (fileBlocksRead_ + 1 == leftOutBlock_) {
      // The block left out is checked as the whole file's block, with the file's own counts.
      DatasetBlock skipped;
      if (Status status = readBlockBody(marker, leftOutBlock_, fileCounts_, fileExperimentsRead_,
                                        skipped);
          !status.ok()) {
        return status;
      }
      if (skipped.experimentCount != leftOutExperiments_) {
        return rows.foundHere("dataset block " + std::to_string(leftOutBlock_) + " of " +
                                  std::to_string(leftOutExperiments_) +
                                  " experiments, as when the file was first read",
                              std::to_string(skipped.experimentCount) +
                                  " experiments: the file changed during the run");
      }
      ++fileBlocksRead_;
      fileExperimentsRead_ += skipped.experimentCount;
      continue;
    }
    if (k > k0) {
      return rows.foundHere(
          "the END line after the " + std::to_string(k0) +
              " dataset blocks that the header declares",
          "the marker line of a further block " + quotedText(marker));
    }
    if (Status status = readBlockBody(marker, k, counts_, experimentsRead_, block); !status.ok()) {
      return status;
    }
    blocksRead_ = k;
    experimentsRead_ += block.experimentCount;
    ++fileBlocksRead_;
    fileExperimentsRead_ += block.experimentCount;
    blockRead = true;
    return Status::success();
  }
}

Status DataFileReader::readBlockBody(const std::string& marker, int k,
                                     const DataFileHeader& counts, int experimentsBefore,
                                     DatasetBlock& block) {
  RowReader rows(lines_);
  const BlockPlace place{.k = k,
                         .header = counts,
                         .experimentsBefore = experimentsBefore,
                         .name = "dataset block " + std::to_string(k)};
  int m = 0;
  if (Status status = readBlockCounts(rows, place, m); !status.ok()) return status;

  block = DatasetBlock{};
  block.index = k;
  block.experimentCount = m;
  block.firstExpressionColumn = experimentsBefore;
  block.firstRateColumn = experimentsBefore - (k - 1);
  block.marker = marker;
  block.timePoints.assign(static_cast<std::size_t>(m), 0.0);
  block.rawRows = Matrix(counts.geneCount + counts.inputCount, m);
  if (Status status = readSamplingTimes(rows, place, block.timePoints); !status.ok()) {
    return status;
  }
  if (Status status = skipSpareValue(rows, place); !status.ok()) return status;
  return readVariableRows(rows, place, block.rawRows);
}

Status readDataFileHeader(const std::filesystem::path& path, DataFileHeader& header,
                          DataFileKinds kinds) {
  DataFileReader reader;
  if (Status status = reader.open(path, kinds); !status.ok()) return status;
  Status status;
  try {
    status = reader.readHeaderCounts(header);
  } catch (const std::bad_alloc&) {
    status = Status::outOfMemory(
                        "memory exhausted while reading the header of " + describeFile(path));
  }
  reader.close();
  return status;
}

}  // namespace kintrace
