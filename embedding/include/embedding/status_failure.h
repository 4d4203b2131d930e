#pragma once

#include <exception>
#include <utility>

#include "output/status.h"

namespace kintrace::embedding {

// A failed Status on its way out of a binding's function; each binding turns it into its host
// language's error for the status's kind (see statusKindName).
class StatusFailure : public std::exception {
 public:
  explicit StatusFailure(Status status) : status_(std::move(status)) {}
  const Status& status() const { return status_; }
  const char* what() const noexcept override { return status_.message().c_str(); }

 private:
  Status status_;
};

// Throws StatusFailure for a failed `status`; does nothing on success.
inline void throwIfFailed(const Status& status) {
  if (!status.ok()) throw StatusFailure(status);
}

}  // namespace kintrace::embedding
