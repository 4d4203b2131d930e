#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numeric/numerical_warnings.h"

namespace kintrace::testing {

// A warning sink that keeps every message it is given, in order.
class RecordingSink : public NumericalWarningSink {
 public:
  void warn(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

}  // namespace kintrace::testing
