#pragma once

#include <string_view>

namespace kintrace {

// Receives the numerical warnings of the kernels ("no convergence in svdcmp", "bad input
// constraint counts in simplx", "bad input tableau in simplx"). The kernel calls `warn` and carries
// on with its computation once `warn` returns, so an implementation that shows a message box
// returns only after the user has acknowledged it. Kernels accept a null sink and then stay silent.
class NumericalWarningSink {
 public:
  virtual ~NumericalWarningSink() = default;
  virtual void warn(std::string_view message) = 0;
};

}  // namespace kintrace
