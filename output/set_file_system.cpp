/*
 * Carries out renames, hard links, removals, flushes and exclusive creation through direct POSIX
 * calls, behind the SetFileSystem interface. Each operation returns 0 or the errno value of its
 * failure, so callers must check the result. The implementation keeps no state between calls, and
 * systemSetFiles hands out one shared instance.
 */
#include "output/set_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kintrace {
namespace {

namespace fs = std::filesystem;

class SystemSetFiles final : public SetFileSystem {
 public:
  int rename(const fs::path& from, const fs::path& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int link(const fs::path& existing, const fs::path& added) override {
    // Unlike rename, which replaces an existing target, link fails with EEXIST when the new name
    // is taken.
    return ::link(existing.c_str(), added.c_str()) == 0 ? 0 : errno;
  }

  int unlink(const fs::path& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

  int flush(const fs::path& file) override {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return errno;
    // errno is saved before close, which could overwrite it.
    const int result = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return result;
  }

  int create(const fs::path& file, std::string_view text, bool& created) override {
    const int descriptor =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Stays true when the write or fsync below fails: the file then exists, perhaps incomplete,
    // and the caller can tell it from one that was there before.
    created = descriptor >= 0;
    if (!created) return errno;
    errno = 0;
    const bool written = ::write(descriptor, text.data(), text.size()) ==
                             static_cast<ssize_t>(text.size()) &&
                         ::fsync(descriptor) == 0;
    // A short write sets no errno of its own: it is reported as the disk being full.
    const int error = written ? 0 : (errno != 0 ? errno : ENOSPC);
    ::close(descriptor);
    return error;
  }
};

}  // namespace

SetFileSystem& systemSetFiles() {
  static SystemSetFiles files;
  return files;
}

}  // namespace kintrace
