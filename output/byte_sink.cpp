#include "output/byte_sink.h"

#include <cerrno>
#include <utility>

namespace kintrace {

FileSink::FileSink(const std::filesystem::path& path, Mode mode, std::filesystem::path shownPath)
    : shownPath_(shownPath.empty() ? path : std::move(shownPath)) {
  errno = 0;
  file_ = std::fopen(path.c_str(), mode == Mode::replace ? "wb" : "wbx");
  if (file_ == nullptr) fail("cannot create", errno);
}

FileSink::~FileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

void FileSink::append(std::string_view bytes) {
  if (file_ == nullptr || !status_.ok || bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail("cannot write", errno);
}

void FileSink::finish() {
  if (file_ == nullptr) return;
  errno = 0;
  const bool flushed = std::fflush(file_) == 0;
  const int flushError = errno;
  errno = 0;
  const bool closed = std::fclose(file_) == 0;
  const int closeError = errno;
  file_ = nullptr;
  if (!flushed) {
    fail("cannot write", flushError);
  } else if (!closed) {
    fail("cannot write", closeError);
  }
}

void FileSink::fail(std::string_view action, int systemError) {
  if (!status_.ok) return;  // keep the first failure
  // A C stream that fails without setting errno still failed: report an I/O error.
  error_ = std::error_code(systemError != 0 ? systemError : EIO, std::generic_category());
  status_ = WriteStatus::failure(std::string(action) + " " + shownPath_.string() + ": " +
                                 error_.message());
}

}  // namespace kintrace
