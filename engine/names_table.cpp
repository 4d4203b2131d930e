// The names table beside a data file: short forms, the table's text, reading it back.
#include "engine/names_table.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/text_input.h"
#include "output/file_formats.h"
#include "output/name_bytes.h"

namespace kintrace {

namespace {

// Gives variables short names that fit a fixed width, writes them beside the full names as a
// tab-separated table, and reads that table back against the data file's header. uniqueShortNames
// picks the forms, formatNamesTable writes them, and parseNamesTable undoes the escapes and checks
// each line. readVariableLabels finds the table by the data file's path and falls back to the
// header's names when there is none. Genes come first and inputs after them throughout, so a
// line's position says which variable it names.
constexpr std::string_view heading = "kind\tshort\tname";
constexpr std::size_t width = static_cast<std::size_t>(geneNameWidth);

std::string withoutTrailingBlanks(std::string_view name) {
  // For an empty or all-blank name the search gives npos, and npos + 1 wraps to 0, so the result
  // is empty.
  return std::string(name.substr(0, name.find_last_not_of(' ') + 1));
}

// UTF-8 continuation bytes have the top bits 10. In the pair C3 A9, A9 masks to 80 and matches,
// while the lead byte C3 masks to C0.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The last at most `bytes` bytes of `name`, starting at a character.
std::string_view tailOf(std::string_view name, std::size_t bytes) {
  // The start only moves forward from here, so the tail may come out shorter than asked but does
  // not begin inside a character.
  std::size_t start = name.size() > bytes ? name.size() - bytes : 0;
  while (start < name.size() && isContinuationByte(name[start])) ++start;
  return name.substr(start);
}

// The cut can fall just after a blank, so blanks are trimmed again: parseNamesTable refuses a
// short form that ends in one.
std::string headOf(std::string_view name, std::size_t bytes) {
  return withoutTrailingBlanks(name.substr(0, utf8CutLength(name, bytes)));
}

std::string escaped(std::string_view name) { return nameBytesEscaped(name, "\\"); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `cell` with its \xHH escapes undone; false on a backslash that starts none.
bool unescaped(std::string_view cell, std::string& name) {
  name.clear();
  for (std::size_t at = 0; at < cell.size(); ++at) {
    if (cell[at] != '\\') {
      name += cell[at];
      continue;
    }
    // An escape needs three more characters after the backslash, so a cell that ends early fails
    // here before it is indexed.
    if (at + 3 >= cell.size() || cell[at + 1] != 'x') return false;
    const int high = hexDigit(cell[at + 2]);
    const int low = hexDigit(cell[at + 3]);
    if (high < 0 || low < 0) return false;
    name += static_cast<char>(high * 16 + low);
    // With the loop's own step this passes all four characters: \x41 gives 4 * 16 + 1 = 65, the
    // letter A.
    at += 3;
  }
  return true;
}

std::string padded(std::string name) {
  // The max keeps resize from cutting a name that is already longer than the width.
  name.resize(std::max(name.size(), width), ' ');
  return name;
}

}  // namespace

std::filesystem::path namesTablePathFor(const std::filesystem::path& dataFile) {
  std::filesystem::path table = dataFile;
  // Appends to the whole file name and keeps its extension: "run.dat" becomes "run.dat.names.tsv".
  table += ".names.tsv";
  return table;
}

// Returns one distinct short form per name, in the order of the names. An empty entry marks a name
// still without a form, which the later passes rely on.
std::vector<std::string> uniqueShortNames(const std::vector<std::string>& names) {
  std::vector<std::string> shortNames(names.size());
  std::set<std::string> taken;
  // Rule 1 first, so that no long name takes the form a short name has of its own.
  for (std::size_t v = 0; v < names.size(); ++v) {
    if (names[v].size() > width) continue;
    const std::string own = withoutTrailingBlanks(names[v]);
    // A blank name, or the second of two equal ones, stays empty here and gets a numbered form
    // below.
    if (!own.empty() && taken.insert(own).second) shortNames[v] = own;
  }
  std::map<std::string, int> headCounts;
  for (const std::string& name : names) {
    // Counted before any head is handed out, so that long names sharing a head all pass it up. At
    // width 9, "alphaBeta1" and "alphaBeta2" share "alphaBeta" and become "_phaBeta1" and
    // "_phaBeta2".
    if (name.size() > width) ++headCounts[headOf(name, width)];
  }
  for (std::size_t v = 0; v < names.size(); ++v) {
    if (!shortNames[v].empty()) continue;
    const std::string& name = names[v];
    const std::string head = headOf(name, width);
    std::vector<std::string> candidates;
    if (name.size() > width && headCounts[head] == 1) candidates.push_back(head);
    if (name.size() > width) candidates.push_back("_" + std::string(tailOf(name, width - 1)));
    for (const std::string& candidate : candidates) {
      // The size test drops an empty head and a bare "_" left by an empty tail.
      if (candidate.size() > 1 && taken.insert(candidate).second) {
        shortNames[v] = candidate;
        break;
      }
    }
    // Rule 4: always ends, since at most names.size() forms are taken.
    for (int number = 1; shortNames[v].empty(); ++number) {
      const std::string suffix = "_" + std::to_string(number);
      // The head shrinks as the number grows, so the form stays within the width: "alphaBeta1"
      // would give "alphaBe_1", and with number 10 "alphaB_10".
      const std::string candidate = headOf(name, width - suffix.size()) + suffix;
      if (taken.insert(candidate).second) shortNames[v] = candidate;
    }
  }
  return shortNames;
}

std::string formatNamesTable(const std::vector<std::string>& fullNames,
                             const std::vector<std::string>& shortNames, int geneCount) {
  std::string text(heading);
  text += '\n';
  for (std::size_t v = 0; v < fullNames.size(); ++v) {
    // parseNamesTable expects the kind by position, so fullNames must list the genes first.
    // shortNames must be at least as long as fullNames.
    text += static_cast<int>(v) < geneCount ? "gene\t" : "input\t";
    text += escaped(shortNames[v]);
    text += '\t';
    text += escaped(fullNames[v]);
    text += '\n';
  }
  return text;
}

Status parseNamesTable(std::string_view text, const std::string& source,
                       const DataFileHeader& header, const std::filesystem::path& dataFile,
                       VariableLabels& labels) {
  const std::string shown = controlCharactersEscaped(source);
  const std::string data = controlCharactersEscaped(dataFile.string());
  const auto bad = [&](std::size_t line, const std::string& what) {
    return Status::badDataFile(shown + ", line " + std::to_string(line) + ": " + what);
  };
  const std::string notItsTable =
      ": the names table does not belong to the data file " + data +
      " (import writes both; import again, or remove the table to label the results with the "
      "data file's own names)";
  const std::vector<std::string_view> lines = textLines(text);
  if (lines.empty() || lines[0] != heading) {
    return bad(1, "expected the heading \"kind\\tshort\\tname\" of a names table");
  }
  const int n = header.geneCount + header.inputCount;
  // The heading is not a variable. Once this count matches, the loop below can index lines without
  // a further check.
  if (static_cast<int>(lines.size()) - 1 != n) {
    return Status::badDataFile(shown + " names " + std::to_string(lines.size() - 1) +
                               " variables, but " + data + " has " +
                               std::to_string(header.geneCount) + " genes and " +
                               std::to_string(header.inputCount) + " input rows" + notItsTable);
  }
  VariableLabels read;
  read.geneCount = header.geneCount;
  std::set<std::string> fullSeen;
  std::set<std::string> shortSeen;
  for (int v = 0; v < n; ++v) {
    const std::size_t line = static_cast<std::size_t>(v) + 2;
    const std::vector<std::string_view> cells = tabSeparatedCells(lines[line - 1]);
    const bool gene = v < header.geneCount;
    if (cells.size() != 3) {
      return bad(line,
                 "expected 3 cells (kind, short, name), found " + std::to_string(cells.size()));
    }
    if (cells[0] != (gene ? "gene" : "input")) {
      return bad(line, std::string("expected the kind ") + (gene ? "gene" : "input") +
                           " for variable " + std::to_string(v + 1) + ", found " +
                           quotedForMessage(cells[0]) + notItsTable);
    }
    std::string shortName;
    std::string fullName;
    if (!unescaped(cells[1], shortName) || !unescaped(cells[2], fullName)) {
      return bad(line, "a backslash that does not start a \\xHH escape");
    }
    // Padding would hide a trailing blank and make "ab " and "ab" the same form, so it is refused
    // before that.
    if (shortName.empty() || shortName.size() > width || shortName.back() == ' ') {
      return bad(line, "the short form " + quotedForMessage(shortName) +
                           " is not 1 to 9 bytes without a trailing blank");
    }
    if (fullName.empty()) return bad(line, "an empty name");
    // The header holds gene names at full width, so the short form is padded before comparing.
    // Input rows are checked only for kind, form and duplicates.
    if (gene && padded(shortName) != header.names[static_cast<std::size_t>(v)]) {
      return bad(
          line,
          "gene " + std::to_string(v + 1) + " is " +
              quotedForMessage(withoutTrailingBlanks(header.names[static_cast<std::size_t>(v)])) +
              " in " + data + " but " + quotedForMessage(shortName) + " here" + notItsTable);
    }
    if (!fullSeen.insert(fullName).second) {
      return bad(line, "the name " + quotedForMessage(fullName) + " is listed twice");
    }
    if (!shortSeen.insert(shortName).second) {
      return bad(line, "the short form " + quotedForMessage(shortName) + " is listed twice");
    }
    read.fullNames.push_back(std::move(fullName));
    // Both moves come last, after the sets have taken their copies and the messages no longer need
    // the names.
    read.shortNames.push_back(padded(std::move(shortName)));
  }
  // Assigned only after every line has passed, so a failed parse leaves the caller's labels as
  // they were.
  labels = std::move(read);
  return Status::success();
}

Status readVariableLabels(const std::filesystem::path& dataFile, const DataFileHeader& header,
                          VariableLabels& labels) {
  const std::filesystem::path table = namesTablePathFor(dataFile);
  // Opened without blocking and read only as a regular file within the input limits: a FIFO or
  // device at the table's name is refused at once instead of waited on.
  std::string text;
  std::string message;
  bool absent = false;
  if (!readRegularTextFile(table, text, message, &absent)) {
    // Only a missing table falls back to the header's names; one that exists but cannot be read is
    // an error.
    if (absent) {
      labels = labelsFromHeader(header);
      return Status::success();
    }
    return Status::badDataFile(message + " (the names table of " +
                               controlCharactersEscaped(dataFile.string()) + ")");
  }
  VariableLabels read;
  if (Status status = parseNamesTable(text, table.string(), header, dataFile, read); !status.ok()) {
    return status;
  }
  read.tablePath = table;
  // Hashes the text that was just parsed rather than reading the file again, so the digest matches
  // the labels in use.
  read.tableDigest = FileDigest{.size = text.size(), .sha256 = sha256Hex(text)};
  labels = std::move(read);
  return Status::success();
}

VariableLabels labelsFromHeader(const DataFileHeader& header) {
  VariableLabels labels;
  labels.geneCount = header.geneCount;
  // Short forms keep the header's padding, as parsed ones do, while full names are trimmed. The
  // table's path and digest are left at their defaults.
  labels.shortNames = header.names;
  for (const std::string& name : header.names) {
    labels.fullNames.push_back(withoutTrailingBlanks(name));
  }
  return labels;
}

}  // namespace kintrace
