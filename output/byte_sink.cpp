#include "output/byte_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kintrace {

FileSink::FileSink(const std::filesystem::path& path, Mode mode, std::filesystem::path shownPath)
    : shownPath_(shownPath.empty() ? path : std::move(shownPath)) {
  // O_NOFOLLOW refuses a link as the last component; O_EXCL with O_CREAT refuses any entry,
  // links included.
  // O_NONBLOCK keeps a FIFO at the path from blocking the open; it is refused below.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                    (mode == Mode::replace ? O_TRUNC : O_EXCL);
  const int descriptor = ::open(path.c_str(), flags, 0666);
  if (descriptor < 0) {
    const int openError = errno;
    struct stat entry {};
    if (openError == ELOOP && ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
      error_ = std::error_code(openError, std::generic_category());
      status_ = WriteStatus::failure("cannot create " + shownPath_.string() +
                                     ": it is a symbolic link, which is not followed");
      return;
    }
    if (openError == ENXIO && ::lstat(path.c_str(), &entry) == 0 && S_ISFIFO(entry.st_mode)) {
      refuseFifo();  // no reader: the non-blocking open of a FIFO for writing fails so
      return;
    }
    fail("cannot create", openError);
    return;
  }
  struct stat opened {};
  if (::fstat(descriptor, &opened) == 0 && S_ISFIFO(opened.st_mode)) {
    ::close(descriptor);
    refuseFifo();
    return;
  }
  (void)::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  file_ = ::fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    const int streamError = errno;
    ::close(descriptor);
    fail("cannot create", streamError);
  }
}

void FileSink::refuseFifo() {
  error_ = std::error_code(EINVAL, std::generic_category());
  status_ = WriteStatus::failure("cannot write " + shownPath_.string() +
                                 ": it is a FIFO (named pipe), not a regular file");
}

FileSink::~FileSink() {
  // Still open only when finish was not called; a close error here goes unreported.
  if (file_ != nullptr) std::fclose(file_);
}

void FileSink::append(std::string_view bytes) {
  if (file_ == nullptr || !status_.ok || bytes.empty()) return;
  // Cleared so that fail never reports a stale code.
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
  // fclose releases the stream even when it fails, so the destructor must not close it again.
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
