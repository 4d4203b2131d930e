#pragma once

#include <span>
#include <vector>

namespace kintrace::interchange {

// One ranked item: its score (higher means more likely positive) and whether it is positive.
struct ScoredItem {
  double score = 0.0;
  bool positive = false;
};

struct CurvePoint {
  double x = 0.0;
  double y = 0.0;
};

// How well a ranking by score puts the positives first.
struct RankingScores {
  int positives = 0;
  int negatives = 0;
  // Area under the ROC curve: the chance that a random positive outscores a random negative,
  // a tie counting one half. NaN when there are no positives or no negatives.
  double auroc = 0.0;
  // Area under the precision-recall curve: the mean, over the positives, of the precision at
  // the point where each is found. NaN when there are no positives.
  double aupr = 0.0;
  // (false positive rate, true positive rate) from (0, 0) to (1, 1), one point after each group
  // of tied scores; straight lines join them.
  std::vector<CurvePoint> roc;
  // (recall, precision), one point per positive, starting at recall 0 with the first precision.
  std::vector<CurvePoint> pr;
};

// Ranks the items by decreasing score; items of equal score form one group whose order is
// unknown. Inside a group of a positives and b negatives, found after tp positives and fp
// negatives, the curves take the expected course of a random order: the x-th positive of the group
// (x = 1..a) is found together with x * b / a of its negatives, at precision
// (tp + x) / (tp + x + fp + x * b / a). So a ranking of all-equal scores has AUROC 0.5 and AUPR
// equal to the fraction of positives, and a ranking without ties gives the usual step values.
// Scores must not be NaN.
RankingScores scoreRanking(std::span<const ScoredItem> items);

}  // namespace kintrace::interchange
