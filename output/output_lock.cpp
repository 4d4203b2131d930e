#include "output/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace kintrace {
namespace {

std::string reason(int systemError) {
  return std::error_code(systemError, std::generic_category()).message();
}

}  // namespace

OutputFolderLock::~OutputFolderLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing the descriptor releases the flock
}

WriteStatus OutputFolderLock::acquire(const std::filesystem::path& directory, bool wait,
                                      const std::function<void()>& beforeWaiting) {
  const std::filesystem::path lockFile = directory / outputLockFileName;
  // Read-only is enough for flock and works on a lock file that another user created. O_NONBLOCK
  // keeps a FIFO planted under the name from blocking the open.
  const int descriptor =
      ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor < 0) {
    const int openError = errno;
    struct stat entry {};
    if (openError == ELOOP && ::lstat(lockFile.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
      return WriteStatus::failure("cannot lock the output folder: " + lockFile.string() +
                                  " is a symbolic link, which is not followed; remove it");
    }
    return WriteStatus::failure("cannot lock the output folder: cannot create " +
                                lockFile.string() + ": " + reason(openError));
  }
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(descriptor);
    return WriteStatus::failure("cannot lock the output folder: " + lockFile.string() +
                                " is not a plain file; remove it");
  }
  int locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
  if (locked != 0 && errno == EWOULDBLOCK) {
    if (!wait) {
      ::close(descriptor);
      return WriteStatus::failure("another run is writing into " + directory.string() +
                                  "; try again when it has finished");
    }
    if (beforeWaiting) beforeWaiting();
    // Each pass waits for the lock; a signal handled meanwhile (EINTR) starts another pass.
    do {
      locked = ::flock(descriptor, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
  }
  if (locked != 0) {
    const int lockError = errno;
    ::close(descriptor);
    return WriteStatus::failure("cannot lock the output folder with " + lockFile.string() + ": " +
                                reason(lockError));
  }
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
  return WriteStatus::success();
}

}  // namespace kintrace
