#pragma once

#include <exception>
#include <string>

#include "output/status.h"

namespace kintrace::python {

// A failed Status on its way out of a binding. The module's exception translator turns it into the
// package's exception for its kind (kintrace._errors.exception_for), the one place where kinds
// become Python exceptions.
class StatusFailure : public std::exception {
 public:
  explicit StatusFailure(Status status) : status_(std::move(status)) {}
  const Status& status() const { return status_; }
  const char* what() const noexcept override { return status_.message().c_str(); }

 private:
  Status status_;
};

// Throws StatusFailure for a failed `status`; does nothing on success.
void throwIfFailed(const Status& status);

// Registers the translator of StatusFailure with pybind11.
void registerStatusTranslator();

}  // namespace kintrace::python
