#pragma once

#include <string>
#include <utility>

namespace kintrace::interchange {

// Outcome of reading or checking a user's file or option. On failure `message` names the file,
// the line and column where it applies, what was expected and what was found.
struct InterchangeStatus {
  bool ok = true;
  std::string message;

  static InterchangeStatus success() { return {}; }
  static InterchangeStatus failure(std::string text) { return {false, std::move(text)}; }
};

}  // namespace kintrace::interchange
