// Writing a whole exported file at once, so that no half-written file is ever left behind.
#include "engine/interchange/whole_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace kintrace::interchange {

namespace {

// Names tried for the temporary file before giving up.
constexpr int temporaryNameAttempts = 100;

// Creates a new temporary file beside `path`, "<path>.tmp.<pid>.<n>", and returns its descriptor
// (or -1, with errno set). The file is created exclusively and a symbolic link is never followed,
// so whatever already sits under such a name (a link to someone else's file included) is left
// alone and the next name is tried.
int createTemporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
  for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
    temporary = path;
    temporary += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt);
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

bool writeAll(int descriptor, std::string_view contents) {
  // Each pass writes what is left; a short write is continued, an interrupted one retried.
  while (!contents.empty()) {
    const ssize_t written = ::write(descriptor, contents.data(), contents.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

WriteStatus writeWholeFile(const std::filesystem::path& path, std::string_view contents) {
  return writeWholeFile(path, contents, WrittenFileCheck());
}

WriteStatus writeWholeFile(const std::filesystem::path& path, std::string_view contents,
                           const WrittenFileCheck& check) {
  std::filesystem::path temporary;
  const int descriptor = createTemporary(path, temporary);
  if (descriptor < 0) {
    return WriteStatus::failure("cannot create " + temporary.string() + ": " +
                                std::strerror(errno));
  }
  const bool written = writeAll(descriptor, contents);
  const int writeError = errno;
  if (::close(descriptor) != 0 || !written) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return WriteStatus::failure(
        "cannot write " + temporary.string() +
        (written ? std::string() : ": " + std::string(std::strerror(writeError))));
  }
  if (check) {
    if (WriteStatus status = check(temporary); !status.ok) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return status;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return WriteStatus::failure("cannot replace " + path.string() + ": " + error.message());
  }
  return WriteStatus::success();
}

}  // namespace kintrace::interchange
