#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/matrix.h"
#include "output/write_status.h"

namespace kintrace::interchange {

// One kept link of a network: source variable j regulates target variable i (1-based).
struct RankedLink {
  int source = 0;
  int target = 0;
  double weight = 0.0;
  int rank = 0;  // 1 + the number of kept links of strictly larger |weight|: ties share a rank
};

// How links are ranked: by decreasing |weight|, or by decreasing confidence with ties (a third of
// a 100-gene network whose time courses agree has infinite confidence) broken by |weight|.
enum class LinkOrder { Weight, Confidence };

// Which links an edge list shows, and in what order. Every field has a usable default.
struct LinkSelection {
  double threshold = 1e-6;   // smallest |weight| of a link; a zero weight is never one
  bool excludeSelf = true;   // leave out a variable's link to itself (the matrices keep them)
  std::vector<int> regulators;  // the only sources shown (1-based variables); empty: every one
  std::size_t topN = 0;         // at most this many links, the first in the order; 0: all
  LinkOrder order = LinkOrder::Weight;
};

// The links of `network` (N x N, the first `geneCount` variables genes) that `selection` keeps:
// weight != 0, |weight| >= threshold, a gene as target (an input row has no regulators, so links
// into input rows are never listed), not a self-link when excludeSelf, a source among regulators
// when given. Ordered by decreasing |weight| (LinkOrder::Weight) or by decreasing
// (confidence, |weight|) (LinkOrder::Confidence; `confidence` is N x N and must be given) as
// ranksAhead (interchange/link_rank.h) orders them, then by target, then by source; rank = 1 + the number of kept links of strictly larger key, so exact
// ties share a rank. With topN only the first topN are returned (their ranks are those of the
// whole list).
std::vector<RankedLink> selectLinks(const Matrix& network, int geneCount,
                                    const LinkSelection& selection,
                                    const Matrix* confidence = nullptr);

// Every link of `network` (N x N) that reaches `threshold`, self-links and links into input rows
// included, ordered by decreasing |weight|, then by target, then by source (selectLinks with all
// N variables as targets and excludeSelf false). A zero entry is never a link.
std::vector<RankedLink> rankedLinks(const Matrix& network, double threshold);

// Names of the variables for the exported files: `names` holds the N names (genes first, then
// input rows); `geneCount` tells genes from input rows. Every exported file writes a control
// character of a name as \xHH (see controlCharactersEscaped).
struct VariableNames {
  std::vector<std::string> names;
  int geneCount = 0;
};

// Edge list, tab-separated, LF ends: a header line "source target weight sign rank kind", then one
// line per link in the order given; sign is 1 or -1, the weight its shortest exact decimal, kind
// the source's: gene or input. With
// `deviation` (N x N, the run's per-link deviations) two more columns follow, "deviation" and
// "confidence" (linkConfidence: |weight| / deviation, "inf" where the deviation is 0), both as
// shortest exact decimals. With `support` (N x N: the number of time courses that support each
// link, -1 where the run did not list it) a "support" column follows (NA for -1), and with
// `stability` (N x N, leave-one-out shares) a "stability" column, as a shortest exact decimal.
std::string formatEdgeList(const std::vector<RankedLink>& links, const VariableNames& variables,
                           const Matrix* deviation = nullptr, const Matrix* support = nullptr,
                           const Matrix* stability = nullptr);

// SIF (tab-separated): "source<TAB>activates|inhibits<TAB>target" per link, then each variable
// that is in no link on a line of its own, so that it still appears as a node.
std::string formatSif(const std::vector<RankedLink>& links, const VariableNames& variables);

// GraphML: one node per variable (id n<index>, attributes name and kind = gene or input) and one
// directed edge per link with attributes weight (double), sign (int), interaction (activates or
// inhibits) and rank (int). Names are escaped for XML.
std::string formatGraphml(const std::vector<RankedLink>& links, const VariableNames& variables);

// Paths of the three exported files for an output prefix: <prefix>.edges.tsv, <prefix>.sif,
// <prefix>.graphml.
struct ExportPaths {
  std::filesystem::path edgeList, sif, graphml;
};
ExportPaths exportPathsFor(const std::filesystem::path& prefix);

// Writes the three files for the links of `network` that `selection` keeps (selectLinks; ranking
// by confidence needs `deviation`), each complete or not at all (written under a temporary name,
// then renamed); the edge list has the deviation and confidence columns when `deviation` is
// given, and the support and stability columns when those are (formatEdgeList). Returns the first
// failure; files written before it stay.
[[nodiscard]] WriteStatus writeNetworkExports(const std::filesystem::path& prefix,
                                              const Matrix& network,
                                              const VariableNames& variables,
                                              const LinkSelection& selection,
                                              const Matrix* deviation = nullptr,
                                              const Matrix* support = nullptr,
                                              const Matrix* stability = nullptr);

}  // namespace kintrace::interchange
