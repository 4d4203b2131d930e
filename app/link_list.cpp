/*
 * Scans the network matrix for entries beyond the threshold, ranks them by magnitude and can write
 * the ranked list out as tab-separated text.
 */
#include "app/link_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/link_confidence.h"

namespace kintrace {
namespace {

std::string roundTrip(double value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (std::isnan(value)) return "nan";
  // The longest finite result, such as -1.7976931348623157e+308, takes 24 characters plus the NUL.
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::vector<ResultLink> listLinks(const RunResults& results, double threshold) {
  std::vector<ResultLink> links;
  const int n = results.variableCount;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double w = results.weight(i, j);
      // With threshold 0.3, an entry of 0.3 is skipped and -0.31 is kept. A negative threshold
      // lets every number through, zero included.
      if (!(w > threshold) && !(w < -threshold)) continue;
      const double d = results.deviationOf(i, j);
      links.push_back({j, i, w, d, linkConfidence(w, d)});
    }
  }
  // NaN weights were dropped above, so this comparison is a valid ordering for the sort.
  std::stable_sort(links.begin(), links.end(), [](const ResultLink& a, const ResultLink& b) {
    return std::fabs(a.weight) > std::fabs(b.weight);
  });
  return links;
}

const char* signText(double weight) { return weight > 0.0 ? "+" : "-"; }

std::string linksAsTsv(const std::vector<ResultLink>& links, const std::vector<std::string>& names) {
  std::string text = "source\ttarget\tweight\tsign\tdeviation\tconfidence\n";
  for (const ResultLink& link : links) {
    // The names are indexed unchecked, so they must cover each link's source and target.
    text += names[static_cast<std::size_t>(link.source)] + '\t' +
            names[static_cast<std::size_t>(link.target)] + '\t' + roundTrip(link.weight) + '\t' +
            signText(link.weight) + '\t' + roundTrip(link.deviation) + '\t' +
            roundTrip(link.confidence) + '\n';
  }
  return text;
}

}  // namespace kintrace
