// Reading a network matrix file (GRN.dat) back into numbers.
#include "interchange/network_matrix_reader.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "interchange/number_cells.h"
#include "interchange/results_folder_reader.h"
#include "engine/text_input.h"
#include "output/file_formats.h"

namespace kintrace::interchange {

namespace {

// Fields listed one by one in a failure message before the rest are only counted.
constexpr std::size_t listedFieldLimit = 5;

// The views point into `text`, which must outlive them. Blank lines at the end are dropped because
// both parsers take the network's size from the number of lines; a blank line in the middle stays
// and fails their width or cell checks.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  TextLineSplitter splitter(text);
  std::string_view line;
  while (splitter.next(line)) lines.push_back(line);
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos) {
    lines.pop_back();
  }
  return lines;
}

// Only blanks are trimmed; a tab or any other character stays part of the field.
std::string_view trimmed(std::string_view field) {
  std::size_t first = field.find_first_not_of(' ');
  if (first == field.npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

// A field counts as asterisks only when it holds nothing else, and the words must match in case.
// "1.5*" is therefore not unreadable but goes on to the number check.
bool isUnreadable(std::string_view field) {
  return (!field.empty() && field.find_first_not_of('*') == field.npos) || field == "NaN" ||
         field == "Infinity" || field == "-Infinity";
}

}  // namespace

// N is the number of lines, since the file has no header. `weights` is filled aside and moved into
// `network` only on success, while the warnings and the count of unreadable fields may be set even
// when the policy makes the call fail.
Status parseNetworkMatrix(std::string_view text, std::string_view sourceName,
                                     UnreadableFieldPolicy policy, NetworkMatrix& network) {
  network = NetworkMatrix{};
  const std::string source = controlCharactersEscaped(sourceName);
  std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty()) return Status::badDataFile(source + ": the file holds no network");
  if (lines.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return Status::badDataFile(source + ": too many lines for a network");
  }
  const int n = static_cast<int>(lines.size());
  const std::size_t needed = static_cast<std::size_t>(n) * networkFieldWidth;
  // Every line is checked before the n x n matrix is allocated, so that its size is one the text
  // has shown that it holds.
  for (int i = 1; i <= n; ++i) {
    std::string_view line = lines[i - 1];
    // A line may be longer than its fields only by blanks. With fields of ten characters, 3 lines
    // need at least 30 characters each.
    if (line.size() < needed || trimmed(line.substr(needed)).size() != 0) {
      return Status::badDataFile(
          source + ", line " + std::to_string(i) + ": " + std::to_string(line.size()) +
          " characters; a network of " + std::to_string(n) + " lines needs " +
          std::to_string(n) + " fields of " + std::to_string(networkFieldWidth) + " characters (" +
          std::to_string(needed) + ")");
    }
  }

  Matrix weights(n, n);
  std::vector<std::string> unreadable;
  for (int i = 1; i <= n; ++i) {
    std::string_view line = lines[i - 1];
    for (int j = 1; j <= n; ++j) {
      // Fields are cut by position, not at blanks, so two full fields may touch. With a width of
      // 10, field 3 starts at offset 20 and is reported as columns 21-30.
      const std::size_t first = static_cast<std::size_t>(j - 1) * networkFieldWidth;
      std::string_view field = trimmed(line.substr(first, networkFieldWidth));
      const std::string where = source + ", line " + std::to_string(i) + ", field " +
                                std::to_string(j) + " (columns " + std::to_string(first + 1) +
                                "-" + std::to_string(first + networkFieldWidth) + ")";
      if (isUnreadable(field)) {
        std::string note = where + ": " + quotedForMessage(field);
        if (policy == UnreadableFieldPolicy::TreatAsZero) {
          network.warnings.push_back(note + " has no usable value; read as 0 (no link)");
        }
        // Unreadable fields are gathered under either policy and the loop goes on, so that one
        // failure can report them all. The entry keeps the value a new Matrix starts with.
        unreadable.push_back(std::move(note));
        continue;
      }
      double value = 0.0;
      // Text that is neither a number nor one of the unreadable forms fails under both policies.
      if (classifyNumberCell(field, value) != CellKind::Number) {
        return Status::badDataFile(where + ": " + quotedForMessage(field) +
                                          " is not a number");
      }
      weights(i, j) = value;
    }
  }
  network.unreadableFieldCount = static_cast<int>(unreadable.size());
  if (!unreadable.empty() && policy == UnreadableFieldPolicy::Fail) {
    std::string message = source + ": " + std::to_string(unreadable.size()) +
                          " field(s) hold no usable value (asterisks: the weight did not fit ten "
                          "characters, so it is 1000 or more, or -100 or less; its sign is "
                          "unknown):";
    // Eight unreadable fields give five lines and then "and 3 more".
    for (std::size_t k = 0; k < unreadable.size() && k < listedFieldLimit; ++k) {
      message += "\n  " + unreadable[k];
    }
    if (unreadable.size() > listedFieldLimit) {
      message += "\n  and " + std::to_string(unreadable.size() - listedFieldLimit) + " more";
    }
    return Status::badDataFile(message);
  }
  network.weights = std::move(weights);
  return Status::success();
}

// The policy is applied in the parser; a file that cannot be read fails before it matters.
Status readNetworkMatrixFile(const std::filesystem::path& path,
                                        UnreadableFieldPolicy policy, NetworkMatrix& network) {
  std::string text;
  if (Status read = readRequiredInput(path, text); !read.ok()) return read;
  return parseNetworkMatrix(text, path.string(), policy, network);
}

// Unlike the fixed-width form, this one carries names and has no policy for unreadable fields: a
// cell that is not a finite number is an error.
Status parseNetworkTable(std::string_view text, std::string_view sourceName,
                                    NetworkMatrix& network) {
  network = NetworkMatrix{};
  const std::string source = controlCharactersEscaped(sourceName);
  std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty()) return Status::badDataFile(source + ": the file holds no network");
  // The header names the columns: its cell count fixes N before anything N x N is allocated, and
  // the lines must then number N + 1.
  const std::vector<std::string_view> header = tabSeparatedCells(lines[0]);
  const std::size_t columns = header.size();
  // The header's first cell stands above the row names, so 3 names make 4 header cells, and the
  // file must have 4 lines: the header and 3 rows.
  if (columns < 2 || lines.size() != columns) {
    return Status::badDataFile(
        source + ": a network table of " + std::to_string(columns - 1) + " names needs " +
        std::to_string(columns - 1) + " rows after its header; it has " +
        std::to_string(lines.size() - 1));
  }
  const int n = static_cast<int>(columns - 1);
  Matrix weights(n, n);
  for (int i = 1; i <= n; ++i) {
    const std::vector<std::string_view> cells = tabSeparatedCells(lines[static_cast<std::size_t>(i)]);
    const std::string where = source + ", line " + std::to_string(i + 1);
    if (cells.size() != columns) {
      return Status::badDataFile(where + ": " + std::to_string(cells.size()) +
                                        " cells; expected a name and " + std::to_string(n) +
                                        " values");
    }
    for (int j = 1; j <= n; ++j) {
      // Cell 0 is the row's name, so value j is at index j without a shift; messages count cells
      // from 1 and give j + 1.
      const std::string_view cell = cells[static_cast<std::size_t>(j)];
      double value = 0.0;
      if (classifyNumberCell(trimmed(cell), value) != CellKind::Number || !std::isfinite(value)) {
        return Status::badDataFile(where + ", cell " + std::to_string(j + 1) + ": " +
                                          quotedForMessage(cell) + " is not a finite number");
      }
      weights(i, j) = value;
    }
  }
  network.weights = std::move(weights);
  // The header cells are views into `text`; this copies them into strings that outlive it. They
  // are not trimmed, so trailing blanks stay in the names and evaluateNetwork strips them when it
  // compares.
  network.names.assign(header.begin() + 1, header.end());
  return Status::success();
}

// A .tsv path is read as a table directly. For any other path the table beside it is preferred,
// and the file itself is read only when no such table is found. `policy` matters only in that last
// case, and `readFrom` tells the caller which file supplied the numbers.
Status readRunNetwork(const std::filesystem::path& path, UnreadableFieldPolicy policy,
                                 NetworkMatrix& network, std::filesystem::path& readFrom) {
  if (path.extension() == ".tsv") {
    readFrom = path;
    std::string text;
    if (Status read = readRequiredInput(path, text); !read.ok()) return read;
    return parseNetworkTable(text, readFrom.string(), network);
  }
  // GRN.tsv beside the file is used only when the folder's run record vouches for it.
  ResultFileReading table;
  // A failure here is passed on rather than answered by reading the matrix file, which would hide
  // a problem with the table.
  if (Status read = readResultFile(path.parent_path() / networkTableFileName, table); !read.ok()) {
    return read;
  }
  if (table.found) {
    readFrom = path.parent_path() / networkTableFileName;
    return parseNetworkTable(table.text, readFrom.string(), network);
  }
  readFrom = path;
  if (Status read = readNetworkMatrixFile(path, policy, network); !read.ok()) return read;
  // The note goes in after the parse, which resets `network`, and ahead of the warnings about
  // single fields, so the reason for not using the table comes first.
  if (!table.note.empty()) network.warnings.insert(network.warnings.begin(), table.note);
  return Status::success();
}

}  // namespace kintrace::interchange
