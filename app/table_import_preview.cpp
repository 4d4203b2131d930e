/*
 * Recognises table files by their extension, splits a comma-separated list of column names, and
 * describes imported time courses as lines of text. The functions share no state. The preview
 * starts with a line of totals, followed by one line per course in the order of the data and then
 * the warnings.
 */
#include "app/table_import_preview.h"

#include <algorithm>
#include <cctype>

#include "engine/parameter_ranges.h"

namespace kintrace {
namespace {

std::string lowered(std::string_view text) {
  std::string result(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold.
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "<folders>/t.tsv, lines 2-4" as "t.tsv, lines 2-4": the folders are the same in every line.
std::string withoutFolders(const std::string& origin) {
  const std::size_t lines = origin.rfind(", lines ");
  // The search runs backwards from the line range, so a slash after it is ignored. Without a
  // range, lines is npos and the whole text is searched.
  const std::size_t slash = origin.rfind('/', lines);
  return slash == std::string::npos ? origin : origin.substr(slash + 1);
}

}  // namespace

bool isTimeCourseTable(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  // A slash after the last dot means the dot belongs to a folder, as in "runs.csv/data", so the
  // file itself has no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  const std::string extension = lowered(path.substr(dot));
  return extension == ".csv" || extension == ".tsv";
}

std::vector<std::string> splitColumnList(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The last piece ends at text.size(), which moves start one past it and ends the loop. "a, b,,c"
  // gives a, b and c: blank pieces are dropped, while order and duplicates are kept.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string_view name = text.substr(start, comma - start);
    const std::size_t first = name.find_first_not_of(" \t");
    if (first != std::string_view::npos) {
      name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
      names.emplace_back(name);
    }
    start = comma + 1;
  }
  return names;
}

std::vector<std::string> importPreviewLines(const interchange::ImportedTimeCourses& data) {
  std::size_t points = 0;
  for (const auto& course : data.courses) points += course.times.size();
  std::vector<std::string> lines{counted(data.geneNames.size(), "gene", "genes") + ", " +
                                 counted(data.inputNames.size(), "input row", "input rows") +
                                 ", " +
                                 counted(data.courses.size(), "time course", "time courses") +
                                 ", " + counted(points, "time point", "time points")};
  for (std::size_t k = 0; k < data.courses.size(); ++k) {
    const auto& course = data.courses[k];
    std::string line = "Time course " + std::to_string(k + 1) + ": " + withoutFolders(course.origin) + ", " +
                       counted(course.times.size(), "point", "points");
    // front and back need at least one time, so an empty course shows only "0 points". The times
    // are the first and last as stored, not a computed minimum and maximum.
    if (!course.times.empty()) {
      line += ", times " + parameterValueText(course.times.front()) + " to " +
              parameterValueText(course.times.back());
    }
    lines.push_back(line);
  }
  for (const std::string& warning : data.warnings) lines.push_back("Warning: " + warning);
  return lines;
}

}  // namespace kintrace
