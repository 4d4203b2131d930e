// Areas under the ROC and precision-recall curves of a scored ranking, with ties interpolated.
#include "interchange/ranking_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace kintrace::interchange {

RankingScores scoreRanking(std::span<const ScoredItem> items) {
  RankingScores result;
  const std::size_t count = items.size();
  for (std::size_t k = 0; k < count; ++k) (items[k].positive ? result.positives : result.negatives)++;
  const double positives = result.positives;
  const double negatives = result.negatives;

  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A NaN score (callers refuse them; this keeps the order strict and the loop finite if one
  // comes through) ranks below every number, and NaNs tie with each other.
  const auto sameScore = [&items](std::size_t a, std::size_t b) {
    const double x = items[a].score, y = items[b].score;
    return x == y || (std::isnan(x) && std::isnan(y));
  };
  std::stable_sort(order.begin(), order.end(), [&items](std::size_t a, std::size_t b) {
    const double x = items[a].score, y = items[b].score;
    return x > y || (std::isnan(y) && !std::isnan(x));
  });

  double truePositives = 0.0, falsePositives = 0.0;
  double rocArea = 0.0, precisionSum = 0.0;
  result.roc.push_back({0.0, 0.0});
  std::size_t start = 0;
  // Each pass takes the group of items tied with order[start]; before it, truePositives and
  // falsePositives count the items of the earlier groups. The loop ends after the last group.
  while (start < count) {
    std::size_t end = start;
    int groupPositives = 0, groupNegatives = 0;
    // The group holds order[start] whatever its score, so each pass moves on.
    while (end < count && (end == start || sameScore(order[end], order[start]))) {
      (items[order[end]].positive ? groupPositives : groupNegatives)++;
      ++end;
    }
    const double a = groupPositives, b = groupNegatives;
    for (int x = 1; x <= groupPositives; ++x) {
      const double found = truePositives + x;
      const double falseAlongside = falsePositives + x * b / a;
      const double precision = found / (found + falseAlongside);
      precisionSum += precision;
      if (result.pr.empty()) result.pr.push_back({0.0, precision});
      result.pr.push_back({found / positives, precision});
    }
    // Trapezoid between the points before and after the group: a straight ROC segment.
    if (positives > 0.0 && negatives > 0.0) {
      rocArea += (b / negatives) * ((truePositives + (truePositives + a)) / (2.0 * positives));
    }
    truePositives += a;
    falsePositives += b;
    result.roc.push_back({negatives > 0.0 ? falsePositives / negatives : 0.0,
                          positives > 0.0 ? truePositives / positives : 0.0});
    start = end;
  }
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  result.auroc = positives > 0.0 && negatives > 0.0 ? rocArea : notANumber;
  result.aupr = positives > 0.0 ? precisionSum / positives : notANumber;
  return result;
}

}  // namespace kintrace::interchange
