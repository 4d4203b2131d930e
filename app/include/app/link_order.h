#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/link_list.h"

namespace kintrace {

// The columns of the results window's link table.
enum LinkColumn {
  kSourceColumn,
  kKindColumn,
  kTargetColumn,
  kWeightColumn,
  kSignColumn,
  kDeviationColumn,
  kConfidenceColumn,
  kSupportColumn,
  kStabilityColumn,
  kLinkColumnCount
};

// What the table shows and in which order: the links whose source or target name holds
// `filter` (ASCII case ignored; an empty filter keeps all), self-links only when `selfLinks`,
// ordered by `column` (-1: the list's own order, strongest first). Names sort as a person lists
// them (naturalLess), the kind by its word, the weight by |weight|, repressions before activations
// in ascending order, the confidence by (confidence, |weight|) as every ranked list of links is
// ranked (interchange::ranksAhead: descending is that ranking, ties broken by |weight|), the others
// by value with a missing figure (NaN, unknown support) first. The sort is stable: equal keys keep
// the list's order, in both directions.
struct LinkOrder {
  int column = -1;
  bool descending = false;
  std::string filter;
  bool selfLinks = false;
};

// The indices into `links` of the rows to show, in `order`'s order. Runs in O(L log L) on the
// caller's thread; the window calls it off its own thread for large lists.
std::vector<int> orderedLinkRows(const std::vector<ResultLink>& links,
                                 const std::vector<std::string>& names, const LinkOrder& order);

}  // namespace kintrace
