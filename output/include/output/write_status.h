#pragma once

#include <string>

namespace kintrace {

// Outcome of writing one output file. On failure `message` names the file and what went wrong
// (for example "cannot create /data/out/GRN.dat: Permission denied").
struct WriteStatus {
  bool ok = true;
  std::string message;

  static WriteStatus success() { return {}; }
  static WriteStatus failure(std::string text) { return {false, std::move(text)}; }
};

}  // namespace kintrace
