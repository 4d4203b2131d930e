/*
 * Turns a list of links into the row numbers to display, filtered by name and sorted by one
 * column. The links themselves never move: the filter collects their indices and the sort
 * rearranges only those, so each returned number still points into the list passed in.
 */
#include "app/link_order.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

#include "app/natural_order.h"
#include "interchange/link_rank.h"

namespace kintrace {
namespace {

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
           // tolower is undefined for negative values other than EOF, so a char must become
           // unsigned first.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// a < b with NaN before every number, so that the order is strict and weak.
bool numberLess(double a, double b) {
  // Two NaNs count as equal; a link without a stability thus comes first ascending and last
  // descending.
  if (std::isnan(a)) return !std::isnan(b);
  if (std::isnan(b)) return false;
  return a < b;
}

}  // namespace

std::vector<int> orderedLinkRows(const std::vector<ResultLink>& links,
                                 const std::vector<std::string>& names, const LinkOrder& order) {
  std::vector<int> rows;
  rows.reserve(links.size());
  const auto nameOf = [&names](int variable) -> const std::string& {
    return names[static_cast<std::size_t>(variable)];
  };
  for (std::size_t k = 0; k < links.size(); ++k) {
    const ResultLink& link = links[k];
    if (!order.selfLinks && link.source == link.target) continue;
    // An empty filter matches every name, so then only the self-link test above drops rows.
    if (containsIgnoringCase(nameOf(link.source), order.filter) ||
        containsIgnoringCase(nameOf(link.target), order.filter)) {
      rows.push_back(static_cast<int>(k));
    }
  }
  // A column outside the table, such as -1, leaves the rows in the order of the list.
  if (order.column < 0 || order.column >= kLinkColumnCount) return rows;

  const auto less = [&](int left, int right) {
    const ResultLink& a = links[static_cast<std::size_t>(left)];
    const ResultLink& b = links[static_cast<std::size_t>(right)];
    switch (order.column) {
      case kSourceColumn:
        return naturalLess(nameOf(a.source), nameOf(b.source));
      case kKindColumn:
        return !a.fromInput && b.fromInput;  // "gene" before "input"
      case kTargetColumn:
        return naturalLess(nameOf(a.target), nameOf(b.target));
      case kWeightColumn:
        return numberLess(std::fabs(a.weight), std::fabs(b.weight));
      case kSignColumn:
        return a.weight < 0.0 && !(b.weight < 0.0);
      case kDeviationColumn:
        return numberLess(a.deviation, b.deviation);
      case kConfidenceColumn:
        // Ascending is the ranking read from its end.
        return interchange::ranksAhead({b.confidence, std::fabs(b.weight)},
                                       {a.confidence, std::fabs(a.weight)});
      case kSupportColumn:
        return a.support < b.support;
      case kStabilityColumn:
        return numberLess(a.stability, b.stability);
      default:
        return false;
    }
  };
  if (order.descending) {
    // Swapping the arguments, rather than reversing sorted rows, keeps ties in list order both
    // ways: weights 2, -2, 5 at rows 0, 1, 2 give 2, 0, 1 descending and 0, 1, 2 ascending.
    std::stable_sort(rows.begin(), rows.end(), [&less](int a, int b) { return less(b, a); });
  } else {
    std::stable_sort(rows.begin(), rows.end(), less);
  }
  return rows;
}

}  // namespace kintrace
