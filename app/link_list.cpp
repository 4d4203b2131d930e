/*
 * Picks the entries of a run's N x N network that are strong enough to count as links, then counts
 * or exports them. listLinks and the tallyLinks overload on RunResults apply the same threshold
 * test to the same gene rows, so their counts agree for equal arguments. linksAsTsv keeps the
 * order it is given, which after listLinks is strongest first.
 */
#include "app/link_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/link_confidence.h"
#include "engine/link_support.h"
#include "output/number_text.h"

namespace kintrace {
namespace {

std::string roundTrip(double value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (std::isnan(value)) return "nan";
  return seventeenDigitText(value);
}

}  // namespace

std::vector<ResultLink> listLinks(const RunResults& results, double threshold) {
  std::vector<ResultLink> links;
  const int n = results.variableCount;
  const int genes = std::clamp(results.geneCount, 0, n);
  for (int i = 0; i < genes; ++i) {
    for (int j = 0; j < n; ++j) {
      const double w = results.weight(i, j);
      // A weight equal to the threshold is no link: with 0.3, both 0.3 and -0.3 are skipped. NaN
      // fails both comparisons and is skipped too, which keeps the sort below well defined.
      if (!(w > threshold) && !(w < -threshold)) continue;
      const double d = results.deviationOf(i, j);
      ResultLink link{j, i, w, d, linkConfidence(w, d)};
      // Column-major offset of (i, j): with n = 4, target 1 and source 2 give 2 * 4 + 1 = 9.
      const std::size_t at = static_cast<std::size_t>(j) * static_cast<std::size_t>(n) +
                             static_cast<std::size_t>(i);
      // Networks held in memory are counted against this threshold; counts read back from a folder
      // are used only without them.
      if (!results.datasetNetworks.empty()) {
        link.support = 0;
        for (const std::vector<double>& network : results.datasetNetworks) {
          if (keepsLink(network[at], w, threshold)) ++link.support;
        }
      } else if (!results.supportCounts.empty()) {
        link.support = results.supportCounts[at];
      }
      link.stability = results.stability.empty() ? std::nan("") : results.stability[at];
      link.fromInput = j >= genes;
      links.push_back(link);
    }
  }
  // Equal magnitudes keep the loop order, by target and then source.
  std::stable_sort(links.begin(), links.end(), [](const ResultLink& a, const ResultLink& b) {
    return std::fabs(a.weight) > std::fabs(b.weight);
  });
  return links;
}

LinkTally tallyLinks(const std::vector<ResultLink>& links) {
  LinkTally tally;
  for (const ResultLink& link : links) {
    ++tally.links;
    if (link.fromInput) ++tally.fromInputs;
    if (link.source == link.target) ++tally.selfLinks;
  }
  return tally;
}

LinkTally tallyLinks(const RunResults& results, double threshold) {
  LinkTally tally;
  const int n = results.variableCount;
  const int genes = std::clamp(results.geneCount, 0, n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < genes; ++i) {
      const double w = results.weight(i, j);
      if (!(w > threshold) && !(w < -threshold)) continue;
      ++tally.links;
      if (j >= genes) ++tally.fromInputs;
      if (i == j) ++tally.selfLinks;
    }
  }
  return tally;
}

const char* signText(double weight) { return weight > 0.0 ? "+" : "-"; }

std::string linksAsTsv(const std::vector<ResultLink>& links, const std::vector<std::string>& names) {
  std::string text = "source\tkind\ttarget\tweight\tsign\tdeviation\tconfidence\tsupport\tstability\n";
  for (const ResultLink& link : links) {
    // The indices are not checked, so names needs an entry for every variable the links mention. A
    // negative support or NaN stability is written as NA.
    text += names[static_cast<std::size_t>(link.source)] + '\t' +
            (link.fromInput ? "input" : "gene") + '\t' + names[static_cast<std::size_t>(link.target)] + '\t' + roundTrip(link.weight) + '\t' +
            signText(link.weight) + '\t' + roundTrip(link.deviation) + '\t' +
            roundTrip(link.confidence) + '\t' +
            (link.support < 0 ? std::string("NA") : std::to_string(link.support)) + '\t' +
            (std::isnan(link.stability) ? std::string("NA") : roundTrip(link.stability)) + '\n';
  }
  return text;
}

}  // namespace kintrace
