#pragma once

#include <cmath>
#include <limits>

namespace kintrace {

// How much a link is to be trusted: |weight| / deviation, where the deviation is how far the
// datasets still disagree with the consensus on that link (RunResults::deviationOf, and
// GRN.deviation.tsv). Large for a strong link the datasets agree on. A zero weight is no link and
// has confidence 0 whatever its deviation; a non-zero weight of deviation 0 (every dataset agrees
// exactly) has confidence +infinity, ahead of every finite one. `deviation` must not be negative.
inline double linkConfidence(double weight, double deviation) {
  // The zero weight is tested first: 0 / 0 would otherwise rank a non-link as NaN.
  if (weight == 0.0) return 0.0;
  if (deviation == 0.0) return std::numeric_limits<double>::infinity();
  return std::fabs(weight) / deviation;
}

}  // namespace kintrace
