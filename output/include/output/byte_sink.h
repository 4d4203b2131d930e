#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "output/write_status.h"

namespace kintrace {

// Where a TextRecordWriter's bytes go. A sink remembers its first failure; after it, further
// bytes are dropped and the failure stays reported by `status`.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Appends `bytes` at the end of what was written so far.
  virtual void append(std::string_view bytes) = 0;
  // Flushes and releases the destination; nothing may be appended afterwards.
  virtual void finish() = 0;
  // Success, or the first failure with a message naming the file and the system's reason.
  virtual const WriteStatus& status() const = 0;
};

// A file on disk, written through a buffered C stream. A symbolic link at `path` is never
// followed: opening it fails, so a link planted in an output folder cannot redirect the bytes into
// another file.
class FileSink final : public ByteSink {
 public:
  enum class Mode {
    replace,    // create the file, or truncate it when it exists (a link or a FIFO is
                // refused, without blocking on the FIFO)
    createNew,  // create the file; fail when any entry of that name exists (a link included)
  };

  // Opens `path`. Messages name `shownPath` (defaults to `path`), so a temporary file can report
  // failures under the name of the file it stands for. On failure `status()` says why
  // ("cannot create <shownPath>: <reason>", the reason "it is a symbolic link, which is not
  // followed" for a link) and `error()` holds the system's error code.
  FileSink(const std::filesystem::path& path, Mode mode, std::filesystem::path shownPath = {});
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void append(std::string_view bytes) override;
  void finish() override;
  const WriteStatus& status() const override { return status_; }
  std::error_code error() const { return error_; }

 private:
  void fail(std::string_view action, int systemError);
  void refuseFifo();

  std::FILE* file_ = nullptr;
  std::filesystem::path shownPath_;
  WriteStatus status_;
  std::error_code error_;
};

// An in-memory string (for tests); never fails. `bytes` must outlive the sink.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::string& bytes) : bytes_(bytes) {}
  void append(std::string_view bytes) override { bytes_.append(bytes); }
  void finish() override {}
  const WriteStatus& status() const override { return status_; }

 private:
  std::string& bytes_;
  WriteStatus status_;
};

}  // namespace kintrace
