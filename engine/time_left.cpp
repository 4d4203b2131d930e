// The likely length of the rest of the joint loop, from how fast its objective settles.
#include "engine/time_left.h"

#include <algorithm>
#include <cmath>

namespace kintrace {

int expectedIterationsLeft(std::span<const double> objectives, double tolerance,
                           int iterationLimit) {
  const int done = static_cast<int>(objectives.size()) - 1;
  const int allowed = std::max(0, iterationLimit - done);
  if (done < 1) return allowed;
  const double last = std::fabs(objectives[objectives.size() - 1] - objectives[objectives.size() - 2]);
  if (!(last > tolerance)) return 0;
  if (done < 2) return allowed;
  const double before =
      std::fabs(objectives[objectives.size() - 2] - objectives[objectives.size() - 3]);
  const double rate = last / before;
  if (!(rate > 0.0 && rate < 1.0)) return allowed;
  // Smallest j with last * rate^j <= tolerance.
  const double needed = std::ceil(std::log(tolerance / last) / std::log(rate));
  if (!(needed < static_cast<double>(allowed))) return allowed;
  return std::max(1, static_cast<int>(needed));
}

}  // namespace kintrace
