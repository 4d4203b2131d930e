#include "output/output_lock.h"
#include "output/number_text.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace kintrace {
namespace {

// How often a waiting run tries the lock again.
constexpr auto kRetryInterval = std::chrono::milliseconds(50);

std::string reason(int systemError) {
  return std::error_code(systemError, std::generic_category()).message();
}

// "another run (process 1234)" for the process that holds the flock on the lock file open as
// `descriptor`, as the system's lock table (/proc/locks) tells; "another run" when it does not.
std::string holderOf(int descriptor) {
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0) return "another run";
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(opened.st_dev),
                minor(opened.st_dev), static_cast<unsigned long long>(opened.st_ino));
  std::ifstream table("/proc/locks");
  std::string line;
  while (std::getline(table, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line starts "1: -> FLOCK".
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    fields >> number >> kind;
    if (kind == "->" || kind != "FLOCK") continue;
    fields >> mode >> access >> pid >> file;
    if (file == device && !pid.empty() &&
        pid.find_first_not_of("0123456789") == std::string::npos) {
      return "another run (process " + pid + ")";
    }
  }
  return "another run";
}

// Opens the lock file, creating it with mode 0600; read-only when it exists and is another
// user's (flock needs no more). Returns the descriptor, or -1 with `failure` set.
int openLockFile(const std::filesystem::path& lockFile, WriteStatus& failure) {
  // O_NONBLOCK keeps a FIFO planted under the name from blocking the open.
  constexpr int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int descriptor = ::open(lockFile.c_str(), O_RDWR | flags, 0600);
  if (descriptor < 0 && errno == EACCES) {
    descriptor = ::open(lockFile.c_str(), O_RDONLY | flags, 0600);
  }
  if (descriptor >= 0) return descriptor;
  const int openError = errno;
  struct stat entry {};
  const bool exists = ::lstat(lockFile.c_str(), &entry) == 0;
  if (openError == EROFS) {
    failure = WriteStatus::failure("cannot write into the output folder " +
                                   lockFile.parent_path().string() +
                                   ": it is on a read-only file system (its lock file " +
                                   lockFile.filename().string() +
                                   " cannot be created or opened for writing); choose a folder "
                                   "on a file system that can be written");
  } else if (openError == ELOOP && exists && S_ISLNK(entry.st_mode)) {
    failure = WriteStatus::failure("cannot lock the output folder: " + lockFile.string() +
                                   " is a symbolic link, which is not followed; remove it");
  } else if (exists && entry.st_uid != ::geteuid()) {
    failure = WriteStatus::failure("cannot lock the output folder: cannot open " +
                                   lockFile.string() + " of another user (uid " +
                                   std::to_string(entry.st_uid) + "): " + reason(openError));
  } else {
    failure = WriteStatus::failure("cannot lock the output folder: cannot create " +
                                   lockFile.string() + ": " + reason(openError));
  }
  return -1;
}

// "alice, uid 1001" for `uid`, or "uid 1001" when the system does not name it.
std::string userText(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return std::string(found->pw_name) + ", uid " + std::to_string(uid);
  }
  return "uid " + std::to_string(uid);
}

// Lock files of earlier versions were readable by everyone; the lock file is private to its user.
void makePrivate(int descriptor) {
  struct stat opened {};
  if (::fstat(descriptor, &opened) == 0 && opened.st_uid == ::geteuid()) {
    (void)::fchmod(descriptor, 0600);
  }
}

}  // namespace

OutputFolderLock::~OutputFolderLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing the descriptor releases the flock
}

WriteStatus OutputFolderLock::acquire(const std::filesystem::path& directory,
                                      std::chrono::milliseconds wait,
                                      const std::function<void()>& beforeWaiting) {
  const std::filesystem::path lockFile = directory / outputLockFileName;
  WriteStatus failure;
  const int descriptor = openLockFile(lockFile, failure);
  if (descriptor < 0) return failure;
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(descriptor);
    return WriteStatus::failure("cannot lock the output folder: " + lockFile.string() +
                                " is not a plain file; remove it");
  }
  int locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
  if (locked != 0 && errno == EWOULDBLOCK && opened.st_uid != ::geteuid()) {
    // Another user's run: its result files will be that user's, which this run may not replace,
    // so waiting for it would only end in a refusal.
    const std::string holder = holderOf(descriptor);
    ::close(descriptor);
    return WriteStatus::failure(holder + " of another user (" + userText(opened.st_uid) +
                                ", the owner of " + lockFile.string() + ") is writing into " +
                                directory.string() +
                                "; this run would not be allowed to replace that user's results, "
                                "so it does not wait: choose an output folder of your own");
  }
  if (locked != 0 && errno == EWOULDBLOCK) {
    if (wait.count() <= 0) {
      const std::string holder = holderOf(descriptor);
      ::close(descriptor);
      return WriteStatus::failure(holder + " is writing into " + directory.string() +
                                  "; try again when it has finished");
    }
    if (beforeWaiting) beforeWaiting();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
      std::this_thread::sleep_for(kRetryInterval);
      locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && (errno == EWOULDBLOCK || errno == EINTR) &&
             std::chrono::steady_clock::now() < deadline);
    if (locked != 0 && errno == EWOULDBLOCK) {
      const std::string holder = holderOf(descriptor);
      ::close(descriptor);
      const auto seconds = std::chrono::duration<double>(wait).count();
      return WriteStatus::failure(holder + " is still writing into " + directory.string() +
                                  " after " + significantNumberText(seconds, 6) + " s of waiting; try again when it has "
                                  "finished");
    }
  }
  if (locked != 0) {
    const int lockError = errno;
    ::close(descriptor);
    return WriteStatus::failure("cannot lock the output folder with " + lockFile.string() + ": " +
                                reason(lockError));
  }
  makePrivate(descriptor);
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
  lockFile_ = lockFile;
  return WriteStatus::success();
}

WriteStatus OutputFolderLock::stillHeld() const {
  struct stat held {};
  struct stat named {};
  if (descriptor_ >= 0 && ::fstat(descriptor_, &held) == 0 &&
      ::lstat(lockFile_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
      held.st_ino == named.st_ino) {
    return WriteStatus::success();
  }
  return WriteStatus::failure("the lock file " + lockFile_.string() +
                              " was removed or replaced while this run held it, so another run "
                              "may be writing into " + lockFile_.parent_path().string());
}

}  // namespace kintrace
