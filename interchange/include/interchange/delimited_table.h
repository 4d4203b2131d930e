#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output/status.h"

namespace kintrace::interchange {

// One data row of a table: its 1-based line number in the file and its cells, trimmed of
// surrounding blanks and of enclosing double quotes.
struct TableRow {
  int lineNumber = 0;
  std::vector<std::string> cells;
};

// A tab- or comma-separated table with a header row. Blank lines split the data rows into
// groups (several time courses one after another); lines starting with '#' are comments.
struct DelimitedTable {
  std::string sourceName;  // the file as the user named it, for messages
  char delimiter = '\t';
  int headerLineNumber = 0;
  std::vector<std::string> header;
  std::vector<std::vector<TableRow>> groups;  // never holds an empty group
};

// Parses `text` as a table named `sourceName` in messages. The delimiter is a tab when the header
// line holds one, otherwise a comma when it holds one, otherwise a tab (a one-column table). Line
// ends may be LF, CR LF or CR; a leading UTF-8 byte order mark is dropped, and so are empty cells
// at the end of the header line. Quoted cells may contain the delimiter and doubled quotes. Fails
// when there is no header line or a quote is not closed.
[[nodiscard]] Status parseDelimitedTable(std::string_view text,
                                                    std::string_view sourceName,
                                                    DelimitedTable& table);

// Reads the file at `path` and parses it as parseDelimitedTable does; fails also when the file
// cannot be read, holds a line longer than maxLineBytes or is larger than maxWholeInputBytes.
// `table` is only meaningful on success.
[[nodiscard]] Status readDelimitedTable(const std::filesystem::path& path,
                                                   DelimitedTable& table);

// Where a cell sits, for messages: "<source>, line <l>, column <c> (<header name>)", the name as
// shownForMessage gives it.
std::string cellLocation(const DelimitedTable& table, int lineNumber, int columnIndex);

}  // namespace kintrace::interchange
