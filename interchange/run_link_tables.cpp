// Reading the per-link support and stability that a run writes beside its network.
#include "interchange/run_link_tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "engine/text_input.h"
#include "interchange/network_matrix_reader.h"
#include "interchange/link_rank.h"
#include "interchange/number_cells.h"
#include "interchange/results_folder_reader.h"
#include "output/file_formats.h"
#include "output/number_text.h"

namespace kintrace::interchange {

// A table that is not there, or that the run record does not list, gives success with `found`
// false. `values` and `found` are set only after the last line has passed, so a refused table
// leaves no partial figures behind.
Status readRunLinkSupport(const std::filesystem::path& networkFile,
                          const std::vector<std::string>& names, RunLinkFigures& result) {
  result = RunLinkFigures{};
  result.path = networkFile.parent_path() / timeCourseSupportFileName;
  ResultFileReading file;
  if (Status read = readResultFile(result.path, file); !read.ok()) return read;
  result.note = file.note;
  if (!file.found) return Status::success();
  const std::string& text = file.text;
  const std::string source = controlCharactersEscaped(result.path.string());
  const std::vector<std::string_view> lines = textLines(text);
  const auto bad = [&](std::size_t line, const std::string& what) {
    return Status::badDataFile(source + ", line " + std::to_string(line) + ": " + what);
  };
  if (lines.empty()) return bad(1, "expected the heading line, found an empty file");
  const std::vector<std::string_view> heading = tabSeparatedCells(lines[0]);
  // Four headings are fixed and at least one time course stands between "weight" and "support",
  // hence the minimum of five. Seven headings mean 7 - 4 = 3 time courses.
  if (heading.size() < 5 || heading[0] != "target" || heading[1] != "source" ||
      heading[2] != "weight" || heading.back() != "support") {
    return bad(1, "expected the headings target, source, weight, one per time course, support");
  }
  const int courses = static_cast<int>(heading.size()) - 4;
  std::map<std::string, int, std::less<>> index;
  // Numbers start at 1 to match the matrix indices. emplace keeps the first number if a name is
  // repeated.
  for (std::size_t v = 0; v < names.size(); ++v) index.emplace(names[v], static_cast<int>(v) + 1);
  const int n = static_cast<int>(names.size());
  Matrix support(n, n);
  for (int j = 1; j <= n; ++j) {
    // -1 marks a link without a line in the table. It lies below the smallest support count, so
    // "not listed" stays distinct from a support of 0.
    for (int i = 1; i <= n; ++i) support(i, j) = -1.0;
  }
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::vector<std::string_view> cells = tabSeparatedCells(lines[l]);
    // Checked before the cells are indexed: a line as long as the heading has at least five cells,
    // so cells[0] and cells[1] exist.
    if (cells.size() != heading.size()) {
      return bad(l + 1, "expected " + std::to_string(heading.size()) + " cells, found " +
                            std::to_string(cells.size()));
    }
    const auto target = index.find(cells[0]);
    const auto from = index.find(cells[1]);
    if (target == index.end() || from == index.end()) {
      return bad(l + 1, "names a variable the network does not have: not the table of this run");
    }
    double count = 0.0;
    // With 3 time courses the counts 0, 1, 2 and 3 pass, while 4, -1, 1.5 and a missing mark are
    // refused. The weight and the cells per time course are not read at all.
    if (classifyNumberCell(cells.back(), count) != CellKind::Number || count < 0 ||
        count > courses || count != std::floor(count)) {
      return bad(l + 1, "expected a support count from 0 to " + std::to_string(courses) +
                            ", found \"" + controlCharactersEscaped(std::string(cells.back())) +
                            "\"");
    }
    // Rows are targets and columns are sources. If a link is listed twice, the later line stands.
    support(target->second, from->second) = count;
  }
  result.values = std::move(support);
  result.timeCourses = courses;
  result.found = true;
  return Status::success();
}

Status readRunLinkStability(const std::filesystem::path& networkFile, int n,
                            const std::vector<std::string>& names, RunLinkFigures& result) {
  result = RunLinkFigures{};
  result.path = networkFile.parent_path() / linkStabilityFileName;
  ResultFileReading file;
  if (Status read = readResultFile(result.path, file); !read.ok()) return read;
  result.note = file.note;
  if (!file.found) return Status::success();
  const std::string& text = file.text;
  NetworkMatrix table;
  if (Status parsed = parseNetworkTable(text, result.path.string(), table); !parsed.ok()) {
    return parsed;
  }
  const std::string source = controlCharactersEscaped(result.path.string());
  // The names must agree in order as well as in content, since the values are later taken by
  // position. An empty `names` leaves just the size to compare.
  if (table.weights.rows() != n || (!names.empty() && table.names != names)) {
    return Status::badDataFile(source + " holds the stability of other variables than the "
                                        "network: not the stability of this run");
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const double share = table.weights(i, j);
      // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
      // message adds 1 to row and column to allow for the heading line and the name cell.
      if (!(share >= 0.0 && share <= 1.0)) {
        return Status::badDataFile(source + ", line " + std::to_string(i + 1) + ", cell " +
                                   std::to_string(j + 1) + ": expected a share from 0 to 1, found " +
                                   shortestNumberText(share));
      }
    }
  }
  result.values = std::move(table.weights);
  result.found = true;
  return Status::success();
}

// Folds two criteria into one score per link that can be sorted as a plain number. The score is
// the 1-based place of the link's key among the distinct keys, from the last rank up, so a higher
// score ranks further ahead. Links with equal keys share a score.
Matrix rankedByThenWeight(const Matrix& primary, const Matrix& weights) {
  // The keys from the one behind every other to the one ahead of every other, each rank once.
  const auto behind = [](const LinkRankKey& a, const LinkRankKey& b) { return ranksAhead(b, a); };
  const auto keyAt = [&](int i, int j) {
    return LinkRankKey{.primary = primary(i, j), .magnitude = std::fabs(weights(i, j))};
  };
  std::vector<LinkRankKey> keys;
  for (int j = 1; j <= weights.columns(); ++j) {
    for (int i = 1; i <= weights.rows(); ++i) keys.push_back(keyAt(i, j));
  }
  std::sort(keys.begin(), keys.end(), behind);
  // unique drops just neighbouring repeats, so it relies on the sort before it. Four links of
  // which two tie leave three keys, and the scores then run from 1 to 3 without a gap.
  keys.erase(std::unique(keys.begin(), keys.end(), sameRank), keys.end());
  Matrix scores(weights.rows(), weights.columns());
  for (int j = 1; j <= weights.columns(); ++j) {
    for (int i = 1; i <= weights.rows(); ++i) {
      // The search must use the same order as the sort. Each key looked up is in the list, so the
      // distance from the start is its own index, and adding 1 makes the lowest score 1.
      scores(i, j) = static_cast<double>(std::lower_bound(keys.begin(), keys.end(), keyAt(i, j),
                                                          behind) -
                                         keys.begin()) +
                     1.0;
    }
  }
  return scores;
}

}  // namespace kintrace::interchange
