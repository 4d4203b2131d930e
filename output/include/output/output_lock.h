#pragma once

#include <filesystem>
#include <functional>

#include "output/write_status.h"

namespace kintrace {

// The lock file of an output folder. It stays in the folder between runs (removing a lock file
// while another process may open it would let two runs hold "the" lock at once).
inline constexpr const char* outputLockFileName = ".kintrace.lock";

// One run at a time per output folder: an exclusive flock on the folder's lock file, held from
// `acquire` until the object is destroyed. The lock file is opened without following a link and
// must be a plain file. The lock is released by the system when the process ends, killed or not.
class OutputFolderLock {
 public:
  OutputFolderLock() = default;
  ~OutputFolderLock();
  OutputFolderLock(const OutputFolderLock&) = delete;
  OutputFolderLock& operator=(const OutputFolderLock&) = delete;

  // Takes the lock of `directory`. When another run holds it: with `wait` false, fails at once
  // with a message saying that another run is writing into `directory`; with `wait` true, calls
  // `beforeWaiting` (when set) once and blocks until the other run ends. Other failures (the lock
  // file cannot be created, is a link or not a plain file) name the lock file and the reason.
  [[nodiscard]] WriteStatus acquire(const std::filesystem::path& directory, bool wait,
                                    const std::function<void()>& beforeWaiting = {});

 private:
  int descriptor_ = -1;
};

}  // namespace kintrace
