#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output/status.h"
#include "interchange/labelled_matrix.h"
#include "interchange/ranking_metrics.h"
#include "engine/matrix.h"

namespace kintrace::interchange {

// A known network over G genes: entry (i, j) is 1 (or -1 for a repression in a signed file) when
// gene j regulates gene i, 0 otherwise.
struct GoldStandard {
  std::vector<std::string> geneNames;
  Matrix links;               // G x G, entries -1, 0 or 1
  bool signedLinks = false;   // some entry is -1: the signs of the links are known
  // Read from an edge list: geneNames are in the order the genes first appear, which says
  // nothing of the network's order, so the genes must be found by name.
  bool fromEdgeList = false;
};

// Checks that every entry of `matrix` is -1, 0 or 1 and makes it a gold standard; `sourceName`
// names the file in messages. A matrix with a -1 is taken as signed.
[[nodiscard]] Status goldStandardFromMatrix(const LabelledMatrix& matrix,
                                                       std::string_view sourceName,
                                                       GoldStandard& gold);

// Reads a gold-standard table from a regular file (a FIFO or device is refused unopened): a matrix
// (see readLabelledMatrix for the layouts accepted), or an edge list without header as DREAM gives
// it, one "regulator<TAB>target<TAB>link" line per pair (link -1, 0 or 1; pairs not listed are 0;
// the genes in the order they first appear). Fails, naming the line, on a link cell of another
// value or a pair listed twice.
[[nodiscard]] Status readGoldStandard(const std::filesystem::path& path,
                                                 GoldStandard& gold);

struct NetworkEvaluation {
  int geneCount = 0;            // G
  int pairCount = 0;            // ordered pairs of distinct genes, G (G - 1)
  int trueLinkCount = 0;        // gold links among those pairs
  int ignoredGoldSelfLinks = 0; // gold links of a gene to itself, left out of every figure
  RankingScores ranking;        // all pairs ranked by |weight|, or by the scores given
  int keptLinkCount = 0;        // pairs whose weight != 0 and |weight| >= threshold
  int keptTrueLinkCount = 0;    // kept pairs that are gold links
  double precision = 0.0;       // keptTrue / kept; NaN when nothing is kept
  double recall = 0.0;          // keptTrue / trueLinks
  bool signedGold = false;
  int rightSignCount = 0;       // kept gold links whose weight has the gold sign (signed gold)
};

// Scores the gene block of `network` (N x N, N >= G) against `gold`. Gene g of the gold standard
// is variable g of the network unless `networkNames` is given (N names, trailing blanks ignored),
// in which case each gold gene is found by name. The pairs are ranked by |weight|, or by
// `rankingScores` when given (N x N like `network`, no NaN; linkConfidences, for instance); the
// kept links, precision, recall and signs are those of the weights either way. Fails when N < G, a
// gold gene has no variable of its name, or the gold standard has no link or no non-link between
// distinct genes.
[[nodiscard]] Status evaluateNetwork(const Matrix& network, const GoldStandard& gold,
                                                double threshold,
                                                const std::vector<std::string>* networkNames,
                                                NetworkEvaluation& evaluation,
                                                const Matrix* rankingScores = nullptr);

}  // namespace kintrace::interchange
