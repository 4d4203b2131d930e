#pragma once

#include <cmath>

namespace kintrace::interchange {

// What a ranked list of links orders by. Ranking by |weight|: both fields are |weight|. Ranking by
// confidence: `primary` is the confidence and `magnitude` breaks its ties, which are many (every
// link whose time courses agree has infinite confidence: a third of a 100-gene network).
struct LinkRankKey {
  double primary = 0.0;
  double magnitude = 0.0;  // |weight|
};

// Whether `a` ranks ahead of `b`: the larger primary first, and among equal primaries the larger
// magnitude. A NaN is behind every number (nothing can be trusted less). Keys of the same rank
// (sameRank) rank neither way; each list orders those by place (export by target, then source).
// The edge lists of export and Python, and the results window's link table, all rank by this one
// rule.
inline bool ranksAhead(const LinkRankKey& a, const LinkRankKey& b) {
  const auto ahead = [](double x, double y) {
    if (std::isnan(y)) return !std::isnan(x);
    return x > y;  // false when x is NaN
  };
  if (ahead(a.primary, b.primary)) return true;
  if (ahead(b.primary, a.primary)) return false;
  return ahead(a.magnitude, b.magnitude);
}

// Whether neither key ranks ahead of the other: a shared rank.
inline bool sameRank(const LinkRankKey& a, const LinkRankKey& b) {
  return !ranksAhead(a, b) && !ranksAhead(b, a);
}

}  // namespace kintrace::interchange
