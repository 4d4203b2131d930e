#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "output/write_status.h"

namespace kintrace {

// The lock file of an output folder. It stays in the folder between runs (removing a lock file
// while another process may open it would let two runs hold "the" lock at once).
inline constexpr const char* outputLockFileName = ".kintrace.lock";

// One run at a time per output folder: an exclusive flock on the folder's lock file, held from
// `acquire` until the object is destroyed. The lock file is created with mode 0600, opened without
// following a link and must be a plain file; its holder writes its process id into it. The lock is
// released by the system when the process ends, killed or not.
class OutputFolderLock {
 public:
  OutputFolderLock() = default;
  ~OutputFolderLock();
  OutputFolderLock(const OutputFolderLock&) = delete;
  OutputFolderLock& operator=(const OutputFolderLock&) = delete;

  // Takes the lock of `directory`. When another run holds it: with a `wait` of zero, fails at
  // once with a message saying that another run (and its process id, when the system's lock table tells)
  // is writing into `directory`; otherwise calls `beforeWaiting` (when set) once and waits up to
  // `wait` for the other run to end, then fails with a message saying how long it waited. When
  // the lock file belongs to another user, whose run holds it, fails at once naming that user
  // (this run could not replace that user's results after the wait). Other failures (the lock
  // file cannot be created or opened, is a link or not a plain file, the folder is on a read-only
  // file system) name the lock file or folder and the reason.
  [[nodiscard]] WriteStatus acquire(const std::filesystem::path& directory,
                                    std::chrono::milliseconds wait,
                                    const std::function<void()>& beforeWaiting = {});

  // Success while the folder's lock file is still the file this object locked; a failure naming
  // it when it has been removed or replaced since (another run may then hold a lock of its own).
  [[nodiscard]] WriteStatus stillHeld() const;

 private:
  int descriptor_ = -1;
  std::filesystem::path lockFile_;
};

}  // namespace kintrace
