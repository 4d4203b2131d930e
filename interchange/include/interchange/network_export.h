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

// The links of `network` (N x N) kept for export: entries with weight != 0 and
// |weight| >= threshold, self-links included, ordered by decreasing |weight|, then by target,
// then by source. A zero entry is never a link, whatever the threshold.
std::vector<RankedLink> rankedLinks(const Matrix& network, double threshold);

// Names of the variables for the exported files: `names` holds the N names (genes first, then
// input rows); `geneCount` tells genes from input rows. Every exported file writes a control
// character of a name as \xHH (see controlCharactersEscaped).
struct VariableNames {
  std::vector<std::string> names;
  int geneCount = 0;
};

// Edge list, tab-separated, LF ends: a header line "source target weight sign rank", then one
// line per link in the order given; sign is 1 or -1, the weight its shortest exact decimal. With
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

// Writes the three files for the links of `network` that reach `threshold`, each complete or not
// at all (written under a temporary name, then renamed); the edge list has the deviation and
// confidence columns when `deviation` is given, and the support and stability columns when
// those are (formatEdgeList). Returns the first failure; files written before it stay.
[[nodiscard]] WriteStatus writeNetworkExports(const std::filesystem::path& prefix,
                                              const Matrix& network,
                                              const VariableNames& variables, double threshold,
                                              const Matrix* deviation = nullptr,
                                              const Matrix* support = nullptr,
                                              const Matrix* stability = nullptr);

}  // namespace kintrace::interchange
