// Reading tab- or comma-separated tables of time courses, priors and gold standards.
#include "interchange/delimited_table.h"

#include <sstream>

#include "engine/text_input.h"

namespace kintrace::interchange {

namespace {

std::string_view trimBlanks(std::string_view text) {
  const char* blanks = " \t\r";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool isBlankLine(std::string_view line) { return trimBlanks(line).empty(); }

bool isCommentLine(std::string_view line) {
  std::string_view trimmed = trimBlanks(line);
  return !trimmed.empty() && trimmed.front() == '#';
}

// Splits one line into cells at `delimiter`. A cell whose first non-blank character is a double
// quote runs to the matching closing quote ("" inside stands for one quote); the delimiter inside
// it is part of the cell. Returns false when a quote is not closed on the line.
bool splitLine(std::string_view line, char delimiter, std::vector<std::string>& cells) {
  cells.clear();
  std::size_t position = 0;
  // Each pass reads one cell starting at `position`; the loop ends after the cell that is not
  // followed by a delimiter.
  while (true) {
    std::size_t next = position;
    while (next < line.size() && (line[next] == ' ' || line[next] == '\r') &&
           line[next] != delimiter) {
      ++next;
    }
    std::string cell;
    if (next < line.size() && line[next] == '"') {
      std::size_t cursor = next + 1;
      bool closed = false;
      while (cursor < line.size()) {
        if (line[cursor] == '"') {
          if (cursor + 1 < line.size() && line[cursor + 1] == '"') {
            cell += '"';
            cursor += 2;
            continue;
          }
          closed = true;
          ++cursor;
          break;
        }
        cell += line[cursor++];
      }
      if (!closed) return false;
      std::size_t end = line.find(delimiter, cursor);
      // Text between the closing quote and the delimiter (normally blanks) is kept after the cell.
      std::string_view rest = line.substr(cursor, end == std::string_view::npos ? line.npos
                                                                               : end - cursor);
      cell += std::string(trimBlanks(rest));
      cells.push_back(cell);
      if (end == std::string_view::npos) return true;
      position = end + 1;
    } else {
      std::size_t end = line.find(delimiter, position);
      std::string_view raw = line.substr(position, end == std::string_view::npos
                                                       ? line.npos
                                                       : end - position);
      cells.emplace_back(trimBlanks(raw));
      if (end == std::string_view::npos) return true;
      position = end + 1;
    }
  }
}

}  // namespace

std::string cellLocation(const DelimitedTable& table, int lineNumber, int columnIndex) {
  std::ostringstream text;
  text << table.sourceName << ", line " << lineNumber << ", column " << columnIndex + 1;
  if (columnIndex >= 0 && columnIndex < static_cast<int>(table.header.size()) &&
      !table.header[columnIndex].empty()) {
    text << " (" << shownForMessage(table.header[columnIndex]) << ")";
  }
  return text.str();
}

Status parseDelimitedTable(std::string_view text, std::string_view sourceName,
                                      DelimitedTable& table) {
  table = DelimitedTable{};
  table.sourceName = controlCharactersEscaped(sourceName);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  std::vector<std::string> cells;
  bool groupOpen = false;
  TextLineSplitter lines(text);
  std::string_view line;
  // Each pass handles one line; `groupOpen` says whether the last data row read belongs to a
  // group that a further data row would extend (no blank line since).
  while (lines.next(line)) {
    const int lineNumber = lines.lineNumber();

    if (isCommentLine(line)) continue;
    if (isBlankLine(line)) {
      groupOpen = false;
      continue;
    }
    if (table.headerLineNumber == 0) {
      table.delimiter = line.find('\t') != std::string_view::npos   ? '\t'
                        : line.find(',') != std::string_view::npos ? ','
                                                                   : '\t';
      table.headerLineNumber = lineNumber;
    }
    if (!splitLine(line, table.delimiter, cells)) {
      return Status::badDataFile(table.sourceName + ", line " +
                                        std::to_string(lineNumber) +
                                        ": a quoted cell is not closed on its line");
    }
    if (table.header.empty() && lineNumber == table.headerLineNumber) {
      // Spreadsheets often end every line with a delimiter; such empty names name no column.
      while (cells.size() > 1 && cells.back().empty()) cells.pop_back();
      table.header = cells;
      continue;
    }
    if (!groupOpen) {
      table.groups.emplace_back();
      groupOpen = true;
    }
    table.groups.back().push_back(TableRow{lineNumber, cells});
  }
  if (table.headerLineNumber == 0) {
    return Status::badDataFile(table.sourceName +
                                      ": the table is empty; expected a header row of names");
  }
  return Status::success();
}

Status readDelimitedTable(const std::filesystem::path& path, DelimitedTable& table) {
  std::string text;
  std::string message;
  if (!readWholeTextFile(path, text, message)) return Status::badDataFile(message);
  return parseDelimitedTable(text, path.string(), table);
}

}  // namespace kintrace::interchange
