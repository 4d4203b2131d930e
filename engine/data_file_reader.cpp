// Reader of the multiple-dataset data file: a fixed sequence of label lines, free-form rows of
// counts and numbers, gene names, and dataset blocks up to the END line.
#include "engine/data_file_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>

namespace kintrace {

namespace {

// Longest stretch of a bad value quoted back in a message; the rest is elided.
constexpr std::size_t maxQuotedLength = 40;

// Share of the machine's physical memory that a run's tables may take. The estimate covers the
// tables sized by the header, the joint stage's matrices and one dataset block; the rest is left
// for the stages' working arrays and everything else on the machine.
constexpr double usableMemoryShare = 0.9;

// Bytes the allocator adds to each heap block, taken generously for the estimate of a run's needs.
constexpr double heapBlockOverhead = 32.0;

std::string quotedText(std::string_view text) {
  std::string result = "\"";
  if (text.size() > maxQuotedLength) {
    result += text.substr(0, maxQuotedLength);
    result += "...";
  } else {
    result += text;
  }
  result += '"';
  return result;
}

std::string describeFile(const std::filesystem::path& path) { return path.string(); }

ReadStatus badFile(std::string message) {
  return ReadStatus{RunErrorKind::BadDataFile, std::move(message)};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The end line: columns 1 to 3 hold exactly "END" (a shorter line counts as blank-padded).
bool isEndLine(const std::string& line) {
  return line.size() >= 3 && line.compare(0, 3, "END") == 0;
}

// Physical memory of this machine in bytes, or 0 when the system does not say.
double physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0.0;
  return static_cast<double>(pages) * static_cast<double>(pageSize);
}

// Checks a token against the form of a decimal number: an optional sign, digits with an optional
// decimal point (at least one digit in all), and an optional exponent whose letter is E, e, D or
// d, followed by an optional sign and at least one digit.
bool hasNumberForm(std::string_view token) {
  std::size_t pos = 0;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
  std::size_t digits = 0;
  while (pos < token.size() && std::isdigit(static_cast<unsigned char>(token[pos]))) {
    ++pos;
    ++digits;
  }
  if (pos < token.size() && token[pos] == '.') {
    ++pos;
    while (pos < token.size() && std::isdigit(static_cast<unsigned char>(token[pos]))) {
      ++pos;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (pos == token.size()) return true;
  const char letter = token[pos];
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return false;
  ++pos;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
  std::size_t exponentDigits = 0;
  while (pos < token.size() && std::isdigit(static_cast<unsigned char>(token[pos]))) {
    ++pos;
    ++exponentDigits;
  }
  return exponentDigits > 0 && pos == token.size();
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
  ReadStatus skipLabel(const std::string& what) {
    std::string ignored;
    if (!lines_.next(ignored)) return endOfFile(what);
    return ReadStatus::success();
  }

  // Starts a new row at the next line.
  ReadStatus startRow(const std::string& what) {
    if (!lines_.next(line_)) return endOfFile(what);
    pos_ = 0;
    separatorComma_ = true;  // a comma before the first value stands for an empty value
    return ReadStatus::success();
  }

  ReadStatus readInteger(int& value, const std::string& what) {
    std::string_view token;
    if (ReadStatus status = nextToken(token, what); !status.ok()) return status;
    if (ReadStatus status = refuseRepeatCount(token, what); !status.ok()) return status;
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
    return ReadStatus::success();
  }

  ReadStatus readReal(double& value, const std::string& what) {
    std::string_view token;
    if (ReadStatus status = nextToken(token, what); !status.ok()) return status;
    if (ReadStatus status = refuseRepeatCount(token, what); !status.ok()) return status;
    if (!hasNumberForm(token)) return foundHere(what + " (a number)", quotedText(token));
    // from_chars takes no leading '+' and only 'e' as the exponent letter, and it does not depend
    // on the locale, unlike strtod.
    std::string normal(token.front() == '+' ? token.substr(1) : token);
    std::replace_if(
        normal.begin(), normal.end(), [](char c) { return c == 'D' || c == 'd'; }, 'e');
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) {
      return foundHere(what + " (a number within double precision's range)", quotedText(token));
    }
    return ReadStatus::success();
  }

  // A gene name: the first value of its row, either a text in quotes (" or '; a doubled quote
  // inside stands for one) or the characters up to the next blank, tab, comma, slash or line end.
  // Cut to its first geneNameWidth characters, padded with blanks when shorter.
  ReadStatus readName(std::string& name, const std::string& what) {
    if (ReadStatus status = skipSeparators(what); !status.ok()) return status;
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
    name.resize(geneNameWidth, ' ');
    return ReadStatus::success();
  }

  // The message of an error found on the line last read.
  ReadStatus foundHere(const std::string& expected, const std::string& found) const {
    return badFile(describeFile(lines_.path()) + ", line " + std::to_string(lines_.lineNumber()) +
                   ": expected " + expected + ", found " + found);
  }

  ReadStatus endOfFile(const std::string& what) const {
    if (lines_.readFailed()) {
      return badFile(describeFile(lines_.path()) + ", line " +
                     std::to_string(lines_.lineNumber() + 1) + ": cannot read the file (" + what +
                     " expected there)");
    }
    return badFile(describeFile(lines_.path()) + ", line " +
                   std::to_string(lines_.lineNumber() + 1) + ": expected " + what +
                   ", found the end of the file");
  }

 private:
  // Moves to the start of the next value, reading further lines while the current one holds no
  // more values. Refuses an empty value (a comma right after another comma or at the row's start)
  // and a slash, which would end the row before it is complete.
  ReadStatus skipSeparators(const std::string& what) {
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
        return ReadStatus::success();
      }
    }
  }

  ReadStatus nextToken(std::string_view& token, const std::string& what) {
    if (ReadStatus status = skipSeparators(what); !status.ok()) return status;
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !isBlank(line_[pos_]) && line_[pos_] != ',' &&
           line_[pos_] != '/') {
      ++pos_;
    }
    token = std::string_view(line_).substr(start, pos_ - start);
    separatorComma_ = false;
    return ReadStatus::success();
  }

  ReadStatus refuseRepeatCount(std::string_view token, const std::string& what) const {
    if (token.find('*') == std::string_view::npos) return ReadStatus::success();
    return foundHere(what, "the repeat count " + quotedText(token) + " (write each value out)");
  }

  DataFileLines& lines_;
  std::string line_;
  std::size_t pos_ = 0;
  bool separatorComma_ = true;  // a comma has been passed since the last value
};

std::string countText(int value) { return std::to_string(value); }

}  // namespace

std::string inputRowName(int p) {
  std::string name = "Input" + std::to_string(p);
  if (name.size() > static_cast<std::size_t>(geneNameWidth)) name = "I" + std::to_string(p);
  name.resize(geneNameWidth, ' ');
  return name;
}

ReadStatus DataFileLines::open(const std::filesystem::path& path) {
  path_ = path;
  lineNumber_ = 0;
  readFailed_ = false;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    return badFile("cannot open data file " + describeFile(path) + ": it is a directory");
  }
  stream_.open(path, std::ios::in | std::ios::binary);
  if (!stream_.is_open()) {
    const std::string reason =
        std::filesystem::exists(path, error) ? "it cannot be read" : "no such file";
    return badFile("cannot open data file " + describeFile(path) + ": " + reason);
  }
  return ReadStatus::success();
}

void DataFileLines::close() {
  if (stream_.is_open()) stream_.close();
}

bool DataFileLines::next(std::string& line) {
  if (!stream_.is_open() || !std::getline(stream_, line)) {
    readFailed_ = stream_.bad();
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++lineNumber_;
  return true;
}

ReadStatus DataFileReader::open(const std::filesystem::path& path) {
  headerRead_ = false;
  experimentsRead_ = 0;
  return lines_.open(path);
}

namespace {

// One header count: its label line, then the row that holds it.
ReadStatus readCount(RowReader& rows, const std::string& what, int& value) {
  if (ReadStatus status = rows.skipLabel("a label line before " + what); !status.ok()) {
    return status;
  }
  if (ReadStatus status = rows.startRow(what); !status.ok()) return status;
  return rows.readInteger(value, what);
}

// Reads the four counts of the header and refuses those the run cannot work with; each is
// checked as soon as it is read, so that the message names its line.
ReadStatus readCounts(RowReader& rows, DataFileHeader& header) {
  const int& k0 = header.declaredDatasetCount;
  if (ReadStatus status = readCount(rows, "the number of datasets", header.declaredDatasetCount);
      !status.ok()) {
    return status;
  }
  if (k0 < 1) return rows.foundHere("a number of datasets of at least 1", countText(k0));

  if (ReadStatus status = readCount(rows, "the number of genes", header.geneCount); !status.ok()) {
    return status;
  }
  if (header.geneCount < 1) {
    return rows.foundHere("a number of genes of at least 1", countText(header.geneCount));
  }

  if (ReadStatus status =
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

  if (ReadStatus status = readCount(rows, "the number of input rows", header.inputCount);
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
  return ReadStatus::success();
}

// Refuses counts whose tables need more memory than the machine has, before anything is
// allocated (zero-filling a table larger than memory would otherwise get the program killed).
ReadStatus checkMemory(const DataFileLines& lines, const DataFileHeader& header, double bytes) {
  const double available = physicalMemoryBytes() * usableMemoryShare;
  if (available <= 0.0 || bytes <= available) return ReadStatus::success();
  constexpr double gibibyte = 1024.0 * 1024.0 * 1024.0;
  char need[32];
  char have[32];
  std::snprintf(need, sizeof need, "%.1f", bytes / gibibyte);
  std::snprintf(have, sizeof have, "%.1f", available / gibibyte);
  return ReadStatus{
      RunErrorKind::OutOfMemory,
      describeFile(lines.path()) + ", line " + std::to_string(lines.lineNumber()) +
          ": the header's counts (" + countText(header.declaredDatasetCount) + " datasets, " +
          countText(header.geneCount) + " genes, " + countText(header.declaredExperimentCount) +
          " experiments, " + countText(header.inputCount) + " input rows) need " + need +
          " GiB for the run's tables, more than the " + have + " GiB this machine can give"};
}

// Bytes of the tables a run holds at its peak: the header's arrays, the joint stage's matrices,
// the co-expression matrices and one dataset block at its largest.
double runTableBytes(const DataFileHeader& header) {
  const double k0 = header.declaredDatasetCount;
  const double g = header.geneCount;
  const double m = header.declaredExperimentCount;
  const double n = g + header.inputCount;
  const double doubles = n * n * (4.0 * k0 + 4.0) + g * g * 2.0 + g * (2.0 * m - k0) + 2.0 * n * m;
  // Four matrices per dataset, each with its own heap block, and three per-dataset table entries.
  const double perDataset = 4.0 * (sizeof(Matrix) + heapBlockOverhead) + 3.0 * sizeof(double);
  return doubles * sizeof(double) + k0 * perDataset + n * sizeof(std::string);
}

ReadStatus readNames(RowReader& rows, DataFileHeader& header) {
  const int n = header.geneCount + header.inputCount;
  header.names.assign(static_cast<std::size_t>(n), std::string(geneNameWidth, ' '));
  // Each pass reads the name of gene i from its own row.
  for (int i = 1; i <= header.geneCount; ++i) {
    const std::string what = "the name of gene " + std::to_string(i);
    if (ReadStatus status = rows.startRow(what); !status.ok()) return status;
    if (ReadStatus status = rows.readName(header.names[i - 1], what); !status.ok()) return status;
  }
  for (int p = 1; p <= header.inputCount; ++p) {
    header.names[header.geneCount + p - 1] = inputRowName(p);
  }
  return ReadStatus::success();
}

}  // namespace

ReadStatus DataFileReader::readHeaderCounts(DataFileHeader& header) {
  RowReader rows(lines_);
  if (ReadStatus status = readCounts(rows, header); !status.ok()) return status;
  const double nameBytes =
      (static_cast<double>(header.geneCount) + header.inputCount) * sizeof(std::string);
  if (ReadStatus status = checkMemory(lines_, header, nameBytes); !status.ok()) return status;
  if (ReadStatus status = rows.skipLabel("a label line before the gene names"); !status.ok()) {
    return status;
  }
  return readNames(rows, header);
}

ReadStatus DataFileReader::readHeader(InferenceRun& run) {
  RowReader rows(lines_);
  DataFileHeader header;
  if (ReadStatus status = readCounts(rows, header); !status.ok()) return status;
  if (ReadStatus status = checkMemory(lines_, header, runTableBytes(header)); !status.ok()) {
    return status;
  }
  if (ReadStatus status = rows.skipLabel("a label line before the gene names"); !status.ok()) {
    return status;
  }

  const int k0 = header.declaredDatasetCount;
  const int g = header.geneCount;
  const int m = header.declaredExperimentCount;
  const int n = g + header.inputCount;
  run.declaredDatasetCount = k0;
  run.geneCount = g;
  run.declaredExperimentCount = m;
  run.inputCount = header.inputCount;
  run.variableCount = n;
  run.datasetCount = 0;
  run.experimentTotal = 0.0;
  run.experimentCounts.assign(static_cast<std::size_t>(k0), 0);
  run.nullSpaceDims.assign(static_cast<std::size_t>(k0), 0);
  run.datasetWeights.assign(static_cast<std::size_t>(k0), 0.0);
  run.priorLinks = Matrix(n, n);
  run.particularNetworks.assign(static_cast<std::size_t>(k0), Matrix(n, n));
  run.rightSingularVectors.assign(static_cast<std::size_t>(k0), Matrix(n, n));
  run.expressionMatrix = Matrix(g, m);
  run.rateMatrix = Matrix(g, m - k0);

  if (ReadStatus status = readNames(rows, header); !status.ok()) return status;
  run.geneNames = std::move(header.names);

  if (ReadStatus status = rows.skipLabel("a label line before the prior links"); !status.ok()) {
    return status;
  }
  // Row i of the prior links holds N - 1 values; row N and column N stay 0.0.
  for (int i = 1; i <= n - 1; ++i) {
    const std::string what =
        "row " + std::to_string(i) + " of the prior links (" + std::to_string(n - 1) + " numbers)";
    if (ReadStatus status = rows.startRow(what); !status.ok()) return status;
    for (int j = 1; j <= n - 1; ++j) {
      if (ReadStatus status = rows.readReal(run.priorLinks(i, j), what); !status.ok()) {
        return status;
      }
    }
  }
  headerRead_ = true;
  experimentsRead_ = 0;
  return ReadStatus::success();
}

ReadStatus DataFileReader::readDatasetBlock(InferenceRun& run, DatasetBlock& block,
                                            bool& blockRead) {
  blockRead = false;
  RowReader rows(lines_);
  const int k = run.datasetCount + 1;
  const int k0 = run.declaredDatasetCount;
  const int g = run.geneCount;
  const int n = run.variableCount;
  if (!headerRead_) {
    return badFile(describeFile(lines_.path()) + ": the header must be read before a dataset");
  }

  std::string marker;
  if (!lines_.next(marker)) {
    return rows.endOfFile("the marker line of dataset block " + std::to_string(k) +
                          " or the END line");
  }
  if (isEndLine(marker)) {
    if (run.datasetCount == 0) {
      return rows.foundHere("at least one dataset block before the END line",
                            "the END line right after the prior links");
    }
    return ReadStatus::success();
  }
  if (k > k0) {
    return rows.foundHere(
        "the END line after the " + std::to_string(k0) + " dataset blocks that the header declares",
        "the marker line of a further block " + quotedText(marker));
  }

  const std::string blockName = "dataset block " + std::to_string(k);
  for (int label = 0; label < 2; ++label) {
    if (ReadStatus status = rows.skipLabel("a label line of " + blockName); !status.ok()) {
      return status;
    }
  }

  // The gene count and the number of experiments m_k.
  const std::string countsWhat = "the gene count and the number of experiments of " + blockName;
  if (ReadStatus status = rows.startRow(countsWhat); !status.ok()) return status;
  int blockGenes = 0;
  int m = 0;
  if (ReadStatus status = rows.readInteger(blockGenes, "the gene count of " + blockName);
      !status.ok()) {
    return status;
  }
  if (blockGenes != g) {
    return rows.foundHere("the header's gene count " + countText(g) + " in " + blockName,
                          countText(blockGenes));
  }
  if (ReadStatus status = rows.readInteger(m, "the number of experiments of " + blockName);
      !status.ok()) {
    return status;
  }
  if (m < 2) {
    return rows.foundHere("at least 2 experiments in " + blockName, countText(m));
  }
  // The blocks still declared after this one need 2 experiments each, so the declared total
  // leaves this block at most `room`; this keeps every block's columns of expressionMatrix and
  // rateMatrix inside those tables.
  const long long room =
      static_cast<long long>(run.declaredExperimentCount) - experimentsRead_ - 2LL * (k0 - k);
  if (m > room) {
    return rows.foundHere("at most " + std::to_string(room) + " experiments in " + blockName +
                              " (the declared total of " + countText(run.declaredExperimentCount) +
                              " less the " + countText(experimentsRead_) +
                              " of the blocks before it and 2 for " +
                              "each block still declared after it)",
                          countText(m));
  }

  block = DatasetBlock{};
  block.index = k;
  block.experimentCount = m;
  block.firstExpressionColumn = experimentsRead_;
  block.firstRateColumn = experimentsRead_ - (k - 1);
  block.timePoints.assign(static_cast<std::size_t>(m), 0.0);
  block.rawRows = Matrix(n, m);
  block.linearExpression = Matrix(m, n);

  // Sampling times, strictly increasing (the rates divide by their differences).
  if (ReadStatus status = rows.skipLabel("a label line of " + blockName); !status.ok()) {
    return status;
  }
  const std::string timesWhat = "the " + countText(m) + " sampling times of " + blockName;
  if (ReadStatus status = rows.startRow(timesWhat); !status.ok()) return status;
  for (int j = 1; j <= m; ++j) {
    double& time = block.timePoints[static_cast<std::size_t>(j - 1)];
    if (ReadStatus status = rows.readReal(time, timesWhat); !status.ok()) return status;
    if (j > 1 && !(time > block.timePoints[static_cast<std::size_t>(j - 2)])) {
      char text[96];
      std::snprintf(text, sizeof text, "time %d = %.17g after time %d = %.17g", j, time, j - 1,
                    block.timePoints[static_cast<std::size_t>(j - 2)]);
      return rows.foundHere("sampling times that increase in " + blockName, text);
    }
  }

  // The spare value: read and not used.
  if (ReadStatus status = rows.skipLabel("a label line of " + blockName); !status.ok()) {
    return status;
  }
  const std::string spareWhat = "the spare value of " + blockName;
  double spare = 0.0;
  if (ReadStatus status = rows.startRow(spareWhat); !status.ok()) return status;
  if (ReadStatus status = rows.readReal(spare, spareWhat); !status.ok()) return status;

  // The N variable rows: genes in name order, then the input rows.
  if (ReadStatus status = rows.skipLabel("a label line of " + blockName); !status.ok()) {
    return status;
  }
  const int c0 = block.firstExpressionColumn;
  for (int i = 1; i <= n; ++i) {
    const std::string what =
        "row " + std::to_string(i) + " of " + blockName + " (" + countText(m) + " numbers)";
    if (ReadStatus status = rows.startRow(what); !status.ok()) return status;
    for (int j = 1; j <= m; ++j) {
      double value = 0.0;
      if (ReadStatus status = rows.readReal(value, what); !status.ok()) return status;
      block.rawRows(i, j) = value;
      block.linearExpression(j, i) = std::pow(2.0, value);
      if (i <= g) run.expressionMatrix(i, c0 + j) = value;
    }
  }

  run.datasetCount = k;
  run.experimentCounts[static_cast<std::size_t>(k - 1)] = m;
  run.experimentTotal += static_cast<double>(m);
  experimentsRead_ += m;
  blockRead = true;
  return ReadStatus::success();
}

ReadStatus readDataFileHeader(const std::filesystem::path& path, DataFileHeader& header) {
  DataFileReader reader;
  if (ReadStatus status = reader.open(path); !status.ok()) return status;
  ReadStatus status;
  try {
    status = reader.readHeaderCounts(header);
  } catch (const std::bad_alloc&) {
    status = ReadStatus{RunErrorKind::OutOfMemory,
                        "memory exhausted while reading the header of " + describeFile(path)};
  }
  reader.close();
  return status;
}

}  // namespace kintrace
