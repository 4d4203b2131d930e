#pragma once

#include <string>
#include <vector>

#include "app/run_results.h"

namespace kintrace {

// One link of the final network.
struct ResultLink {
  int source = 0;          // variable index, 0-based (the column of the network)
  int target = 0;          // variable index, 0-based (the row)
  double weight = 0.0;
  double deviation = 0.0;  // how far the datasets disagree with the consensus on this link
  // |weight| / deviation: large when the datasets agree on a strong link. Infinite when the
  // deviation is 0 (every dataset agrees exactly), NaN when the weight is NaN.
  double confidence = 0.0;
  // How many of the run's time courses keep the link (their own network's value has the
  // weight's sign and reaches the threshold); -1 when not known.
  int support = -1;
  // The share of the leave-one-out runs that keep the link; NaN when the run had none.
  double stability = 0.0;
  // The source is an input row (variables G + 1..N), not a gene.
  bool fromInput = false;
};

// The links of the final network: entries with weight > threshold or weight < -threshold (both
// strict, so a NaN entry is no link) whose target is a gene, strongest |weight| first; equal
// magnitudes keep the graph file's order (targets in row order, sources across the row). The rows
// of the input variables (G + 1..N) are no links: nothing regulates an input, and what the
// programmes leave there is not a result. Support is counted with
// `threshold` from the dataset networks when the results hold them, else taken from the folder's
// counts.
std::vector<ResultLink> listLinks(const RunResults& results, double threshold);

// How many links a list holds, and how many of them come from input rows or are self-links.
struct LinkTally {
  int links = 0;
  int fromInputs = 0;
  int selfLinks = 0;
};
LinkTally tallyLinks(const std::vector<ResultLink>& links);
// The tally of listLinks(results, threshold), counted without listing or sorting them.
LinkTally tallyLinks(const RunResults& results, double threshold);

// "+" for an activation (positive weight), "-" for a repression.
const char* signText(double weight);

// The links as tab-separated text with a header line ("source\tkind\ttarget\tweight\tsign\t
// deviation\tconfidence\tsupport\tstability", kind being the source's), one line per link ending in LF, numbers with 17 significant
// digits (round-trip), an infinite confidence as "inf", an unknown support or stability as "NA".
std::string linksAsTsv(const std::vector<ResultLink>& links, const std::vector<std::string>& names);

}  // namespace kintrace
