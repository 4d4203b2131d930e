// Scoring an inferred network against a known one.
#include "interchange/network_evaluation.h"

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "engine/text_input.h"
#include "interchange/number_cells.h"
#include "output/number_text.h"

namespace kintrace::interchange {

namespace {

// For a name of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
// name is erased. For "ab  " it returns 1 and the erase starts at 2.
std::string withoutTrailingBlanks(std::string name) {
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The text is compared, not the number: "1.0" or "+1" is not a link cell.
bool isLinkCell(const std::string& cell) { return cell == "1" || cell == "0" || cell == "-1"; }

// DREAM's gold standards are edge lists without a header: "regulator<TAB>target<TAB>1" lines.
bool isEdgeList(const DelimitedTable& table) {
  // An edge list has no header, so its first line sits in `table.header`, and a link value in the
  // third cell gives it away. Later rows are tested for their cell count only. A bad value further
  // down thus gets goldStandardFromEdgeList's message with its line, instead of the file being
  // taken for a matrix.
  if (table.header.size() != 3 || !isLinkCell(table.header[2])) return false;
  for (const auto& group : table.groups) {
    for (const TableRow& row : group) {
      if (row.cells.size() != 3) return false;
    }
  }
  return true;
}

// The G x G gold matrix of an edge list, its genes in the order they first appear (regulator,
// then target, line after line).
Status goldStandardFromEdgeList(const DelimitedTable& table, GoldStandard& gold) {
  // The first edge was parsed as the header and is put back here as a row; without this its link
  // would be lost.
  std::vector<TableRow> rows{{table.headerLineNumber, table.header}};
  for (const auto& group : table.groups) rows.insert(rows.end(), group.begin(), group.end());
  std::map<std::string, int> position;
  std::vector<std::string> names;
  for (const TableRow& row : rows) {
    for (int c = 0; c < 2; ++c) {
      // emplace adds a name only when it is new, and names.size() + 1 is then its 1-based index.
      // The lines "A B" and "C A" give A = 1, B = 2, C = 3.
      if (position.emplace(row.cells[c], static_cast<int>(names.size()) + 1).second) {
        names.push_back(row.cells[c]);
      }
    }
  }
  LabelledMatrix matrix;
  matrix.names = names;
  matrix.values = Matrix(static_cast<int>(names.size()), static_cast<int>(names.size()));
  std::map<std::pair<int, int>, int> lineOf;
  for (const TableRow& row : rows) {
    const std::string where = table.sourceName + ", line " + std::to_string(row.lineNumber);
    if (!isLinkCell(row.cells[2])) {
      return Status::badDataFile(where + ": expected a link of -1, 0 or 1 in column 3, found " +
                                 quotedForMessage(row.cells[2]));
    }
    const int target = position[row.cells[1]];
    const int regulator = position[row.cells[0]];
    // The key is directed, so A to B and B to A are two links. A pair listed twice is refused even
    // when both lines agree, and the map keeps the first line's number for the message.
    const auto [earlier, isNew] = lineOf.emplace(std::pair{target, regulator}, row.lineNumber);
    if (!isNew) {
      return Status::badDataFile(where + ": the link from " + quotedForMessage(row.cells[0]) +
                                 " to " + quotedForMessage(row.cells[1]) + " is listed on line " +
                                 std::to_string(earlier->second) + " already");
    }
    // isLinkCell has accepted the cell above, so std::stod cannot throw here.
    matrix.values(target, regulator) = std::stod(row.cells[2]);
  }
  if (Status status = goldStandardFromMatrix(matrix, table.sourceName, gold); !status.ok()) {
    return status;
  }
  // This must follow goldStandardFromMatrix, which resets `gold` and would clear the flag.
  gold.fromEdgeList = true;
  return Status::success();
}

}  // namespace

// Rows are targets and columns regulators. The names and links are stored only once every entry
// has passed, and NaN is refused as well, since it differs from all three values. A single -1
// marks the whole standard as signed.
Status goldStandardFromMatrix(const LabelledMatrix& matrix, std::string_view sourceName,
                                         GoldStandard& gold) {
  const int n = static_cast<int>(matrix.names.size());
  gold = GoldStandard{};
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const double value = matrix.values(i, j);
      if (value != -1.0 && value != 0.0 && value != 1.0) {
        return Status::badDataFile(
            std::string(sourceName) + ": the entry for target " + matrix.names[i - 1] +
            " and regulator " + matrix.names[j - 1] + " is " + shortestNumberText(value) +
            "; a gold standard holds -1, 0 or 1");
      }
      if (value == -1.0) gold.signedLinks = true;
    }
  }
  gold.geneNames = matrix.names;
  gold.links = matrix.values;
  return Status::success();
}

Status readGoldStandard(const std::filesystem::path& path, GoldStandard& gold) {
  // A regular file only: a FIFO given as the gold standard is refused instead of waited on.
  std::string text;
  std::string message;
  if (!readRegularTextFile(path, text, message)) return Status::badDataFile(message);
  DelimitedTable table;
  if (auto status = parseDelimitedTable(text, path.string(), table); !status.ok()) return status;
  // This test comes before the matrix reader, which would take the first edge for a row of column
  // names.
  if (isEdgeList(table)) return goldStandardFromEdgeList(table, gold);
  LabelledMatrix matrix;
  if (auto status = readLabelledMatrix(table, matrix); !status.ok()) return status;
  return goldStandardFromMatrix(matrix, path.string(), gold);
}

// When given, `networkNames` needs a name for each network row, and `rankingScores` is indexed
// like `network`, by network variable and not by gold gene.
Status evaluateNetwork(const Matrix& network, const GoldStandard& gold,
                                  double threshold, const std::vector<std::string>* networkNames,
                                  NetworkEvaluation& evaluation, const Matrix* rankingScores) {
  evaluation = NetworkEvaluation{};
  const int geneCount = static_cast<int>(gold.geneNames.size());
  const int variableCount = network.rows();
  if (variableCount < geneCount) {
    return Status::badDataFile("the network has " + std::to_string(variableCount) +
                                      " variables, fewer than the " + std::to_string(geneCount) +
                                      " genes of the gold standard");
  }
  // variableOf[g]: the network variable of gold gene g (both 1-based; entry 0 unused).
  std::vector<int> variableOf(static_cast<std::size_t>(geneCount) + 1);
  for (int g = 1; g <= geneCount; ++g) {
    // Without names, gold gene g is taken to be network variable g. With names, 0 stands for "not
    // found", which no 1-based variable can be. Blanks are stripped from the network's side only.
    variableOf[g] = g;
    if (networkNames == nullptr) continue;
    variableOf[g] = 0;
    for (int v = 1; v <= variableCount; ++v) {
      if (withoutTrailingBlanks((*networkNames)[v - 1]) == gold.geneNames[g - 1]) variableOf[g] = v;
    }
    if (variableOf[g] == 0) {
      return Status::badDataFile("gold gene " + gold.geneNames[g - 1] +
                                        " is not a variable of the network");
    }
  }

  std::vector<ScoredItem> items;
  for (int target = 1; target <= geneCount; ++target) {
    for (int regulator = 1; regulator <= geneCount; ++regulator) {
      const double truth = gold.links(target, regulator);
      if (target == regulator) {
        // Self links in the gold standard are counted for the caller but not scored, so G genes
        // give G * (G - 1) items: 90 for 10 genes.
        if (truth != 0.0) evaluation.ignoredGoldSelfLinks++;
        continue;
      }
      const int row = variableOf[target];
      const int column = variableOf[regulator];
      const double weight = network(row, column);
      const bool isTrue = truth != 0.0;
      // A zero weight is no link even at threshold 0, and a NaN weight fails the comparison and is
      // not kept.
      const bool kept = weight != 0.0 && std::fabs(weight) >= threshold;
      // Every pair goes into the ranking, kept or not; the threshold affects only the counts
      // below, and through them precision and recall.
      items.push_back(
          {rankingScores != nullptr ? (*rankingScores)(row, column) : std::fabs(weight), isTrue});
      if (kept) evaluation.keptLinkCount++;
      if (kept && isTrue) {
        evaluation.keptTrueLinkCount++;
        // The signs agree when both are positive or both are not: weight -0.4 against truth -1
        // counts. An unsigned gold standard holds only 1 for its links, so there this merely
        // counts positive weights.
        if ((weight > 0.0) == (truth > 0.0)) evaluation.rightSignCount++;
      }
    }
  }
  evaluation.ranking = scoreRanking(items);

  evaluation.geneCount = geneCount;
  evaluation.pairCount = static_cast<int>(items.size());
  evaluation.trueLinkCount = evaluation.ranking.positives;
  evaluation.signedGold = gold.signedLinks;
  // Both classes must be present before going on; this also keeps the recall below from dividing
  // by zero. The counts set above remain in `evaluation` on this failure.
  if (evaluation.ranking.positives == 0 || evaluation.ranking.negatives == 0) {
    return Status::badDataFile(
        evaluation.ranking.positives == 0
            ? "the gold standard has no link between two distinct genes: nothing to find"
            : "the gold standard links every pair of distinct genes: nothing to tell apart");
  }
  // With no link kept, precision is 0 / 0 and is given as NaN. With 8 links kept, 6 of them true,
  // and 12 true links in all, precision is 0.75 and recall 0.5.
  evaluation.precision =
      evaluation.keptLinkCount > 0
          ? static_cast<double>(evaluation.keptTrueLinkCount) / evaluation.keptLinkCount
          : std::numeric_limits<double>::quiet_NaN();
  evaluation.recall =
      static_cast<double>(evaluation.keptTrueLinkCount) / evaluation.trueLinkCount;
  return Status::success();
}

}  // namespace kintrace::interchange
