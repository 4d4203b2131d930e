#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interchange/ranking_metrics.h"

namespace kintrace::interchange {

// The points of a curve as a tab-separated table: a header line "<xName> <yName>", then one line
// per point with both values in their shortest exact decimal form. LF line ends.
std::string formatCurveTable(const std::vector<CurvePoint>& points, std::string_view xName,
                             std::string_view yName);

// What a plot draws as the level of a guess, in grey and dashed.
enum class ChanceLine {
  Diagonal,   // from (0, 0) to (1, 1): a ROC curve's random ranking
  Horizontal  // y = chanceLevel across: a precision-recall curve's fraction of positives
};

// A stand-alone SVG drawing of a curve over the unit square: axes with ticks every 0.2, their
// labels, the title (escaped for XML), the chance line and the curve as one polyline through the
// points in order.
std::string formatCurveSvg(const std::vector<CurvePoint>& points, std::string_view title,
                           std::string_view xLabel, std::string_view yLabel,
                           ChanceLine chanceLine, double chanceLevel);

}  // namespace kintrace::interchange
