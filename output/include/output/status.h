#pragma once

#include <string>
#include <utility>

#include "output/write_status.h"

// Status lives in output/, beside the WriteStatus it wraps: output/ is the lowest library, and
// every user of Status (the engine, interchange and the front ends) already links it.

namespace kintrace {

// What kind of failure a Status reports. A front end decides what to show from the kind, never
// from the message.
enum class StatusKind {
  Ok,
  BadDataFile,  // a data file cannot be opened, or its content breaks the format
  CannotWrite,  // an output file cannot be created or written
  OutOfMemory,  // an array could not be allocated
  NotFinite,    // a number the run would write is NaN or infinite
  Unexpected,   // the system refused something the run needs (a thread, for instance)
  Cancelled,    // the caller asked the work to stop
};

// Outcome of a step that can fail: success, or a kind and a message naming the file, the line
// where it applies, what was expected and what was found. Cheap to return by value.
class Status {
 public:
  Status() = default;  // success

  static Status success() { return {}; }
  static Status badDataFile(std::string message) {
    return {StatusKind::BadDataFile, std::move(message)};
  }
  static Status cannotWrite(std::string message) {
    return {StatusKind::CannotWrite, std::move(message)};
  }
  static Status outOfMemory(std::string message) {
    return {StatusKind::OutOfMemory, std::move(message)};
  }
  static Status notFinite(std::string message) {
    return {StatusKind::NotFinite, std::move(message)};
  }
  static Status unexpected(std::string message) {
    return {StatusKind::Unexpected, std::move(message)};
  }
  // The message is "cancelled".
  static Status cancelled() { return {StatusKind::Cancelled, "cancelled"}; }
  // Success for a successful write, CannotWrite with its message otherwise.
  static Status fromWrite(const WriteStatus& written) {
    return written.ok ? success() : cannotWrite(written.message);
  }

  // The same kind of failure told in `message` (a front end's or a later stage's fuller account).
  Status withMessage(std::string message) const { return {kind_, std::move(message)}; }

  bool ok() const { return kind_ == StatusKind::Ok; }
  StatusKind kind() const { return kind_; }
  const std::string& message() const { return message_; }

 private:
  Status(StatusKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  StatusKind kind_ = StatusKind::Ok;
  std::string message_;
};

}  // namespace kintrace
