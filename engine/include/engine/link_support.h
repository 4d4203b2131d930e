#pragma once

#include <span>
#include <vector>

namespace kintrace {

// True when `value` keeps the link whose final weight is `weight`: it has the weight's sign
// (positive, negative, or zero for a zero weight) and its magnitude reaches `threshold`.
bool keepsLink(double value, double weight, double threshold);

// Per link of `finalNetwork` (n x n, column-major), how many of `networks` (each of the same
// layout) keep it (keepsLink with `threshold`).
std::vector<int> linkSupport(std::span<const double> finalNetwork,
                             std::span<const std::span<const double>> networks, double threshold);

}  // namespace kintrace
