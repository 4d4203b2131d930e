// The real file system with chosen calls failing, for the fault tests of a result set. Every call
// is recorded; a call that a fault names fails with the fault's error without being made.
#pragma once

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "output/set_file_system.h"

namespace kintrace::testing {

class FaultySetFiles final : public SetFileSystem {
 public:
  struct Call {
    std::string kind;  // "rename", "link", "unlink", "flush" or "create"
    std::filesystem::path from;
    std::filesystem::path to;  // rename and link only
  };
  // The calls of `kind` numbered first..last (from 1, counted per kind) fail with `error`.
  struct Fault {
    std::string kind;
    std::size_t first = 1;
    std::size_t last = first;
    int error = 0;
  };
  static constexpr std::size_t kEveryLater = std::numeric_limits<std::size_t>::max();

  explicit FaultySetFiles(std::vector<Fault> faults = {}) : faults_(std::move(faults)) {}

  const std::vector<Call>& calls() const { return calls_; }
  // The calls of `kind` so far, in order.
  std::vector<Call> callsOf(std::string_view kind) const {
    std::vector<Call> found;
    for (const Call& call : calls_) {
      if (call.kind == kind) found.push_back(call);
    }
    return found;
  }

  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (const int error = record({"rename", from, to})) return error;
    return systemSetFiles().rename(from, to);
  }
  int link(const std::filesystem::path& existing, const std::filesystem::path& added) override {
    if (const int error = record({"link", existing, added})) return error;
    return systemSetFiles().link(existing, added);
  }
  int unlink(const std::filesystem::path& path) override {
    if (const int error = record({"unlink", path, {}})) return error;
    return systemSetFiles().unlink(path);
  }
  int flush(const std::filesystem::path& file) override {
    if (const int error = record({"flush", file, {}})) return error;
    return systemSetFiles().flush(file);
  }
  // A fault on create is a failed write into a file that was made, when the fault's error is
  // ENOSPC, and a refused creation otherwise.
  int create(const std::filesystem::path& file, std::string_view text, bool& created) override {
    if (const int error = record({"create", file, {}})) {
      created = error == ENOSPC;
      if (created) (void)systemSetFiles().create(file, text.substr(0, text.size() / 2), created);
      return error;
    }
    return systemSetFiles().create(file, text, created);
  }

 private:
  // Records `call` and returns the error it fails with, or 0.
  int record(Call call) {
    std::size_t number = 1;
    for (const Call& earlier : calls_) number += earlier.kind == call.kind ? 1 : 0;
    calls_.push_back(std::move(call));
    for (const Fault& fault : faults_) {
      if (fault.kind == calls_.back().kind && number >= fault.first && number <= fault.last) {
        return fault.error;
      }
    }
    return 0;
  }

  std::vector<Fault> faults_;
  std::vector<Call> calls_;
};

}  // namespace kintrace::testing
