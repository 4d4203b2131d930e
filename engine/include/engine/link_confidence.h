#pragma once

#include <cmath>
#include <limits>

namespace kintrace {

// Deviations below this share of the link's magnitude count as 0. Where every time course agrees
// on a link, the deviation left after the joint stage is rounding in the consensus and the
// programmes: a few units in the last place of the weight (about 1e-16 of it), summed over the
// time courses. A real disagreement between measured time courses is many orders of magnitude
// above 1e-12 of the weight, so the floor keeps rounding from ranking a link below (or, at 1e-18,
// far above) the links its time courses agree on, and changes nothing else.
inline constexpr double kAgreementFloor = 1e-12;

// How much a link is to be trusted: |weight| / deviation, where the deviation is how far the
// datasets still disagree with the consensus on that link (RunResults::deviationOf, and
// GRN.deviation.tsv). Large for a strong link the datasets agree on. A zero weight is no link and
// has confidence 0 whatever its deviation; a non-zero weight whose deviation is 0 or below
// kAgreementFloor * |weight| (every dataset agrees, up to rounding) has confidence +infinity,
// ahead of every finite one. `deviation` must not be negative. The window, `export` and
// `evaluate --rank-by confidence` all rank by this one rule.
inline double linkConfidence(double weight, double deviation) {
  // The zero weight is tested first: 0 / 0 would otherwise rank a non-link as NaN.
  if (weight == 0.0) return 0.0;
  const double magnitude = std::fabs(weight);
  if (deviation == 0.0 || deviation < kAgreementFloor * magnitude) {
    return std::numeric_limits<double>::infinity();
  }
  return magnitude / deviation;
}

}  // namespace kintrace
