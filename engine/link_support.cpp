// Which networks keep each link of the final network.
#include "engine/link_support.h"

#include <cmath>
#include <cstddef>

namespace kintrace {

namespace {
// Counts, for each link of a final network, how many of the given networks hold it with the same
// sign and at least the threshold's magnitude.
int signOf(double value) { return (value > 0.0) - (value < 0.0); }
}  // namespace

bool keepsLink(double value, double weight, double threshold) {
  return signOf(value) == signOf(weight) && std::fabs(value) >= threshold;
}

std::vector<int> linkSupport(std::span<const double> finalNetwork,
                             std::span<const std::span<const double>> networks, double threshold) {
  std::vector<int> support(finalNetwork.size(), 0);
  for (const std::span<const double> network : networks) {
    // finalNetwork sets the bounds, so each network needs at least as many entries, in the same
    // order.
    for (std::size_t at = 0; at < finalNetwork.size(); ++at) {
      if (keepsLink(network[at], finalNetwork[at], threshold)) ++support[at];
    }
  }
  return support;
}

}  // namespace kintrace
