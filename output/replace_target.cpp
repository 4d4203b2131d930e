/*
 * Refuses an output path when a folder, pipe, socket or device stands there, or when it is the
 * same file as an input. checkOutputTargets runs both tests on each output in turn and returns the
 * first failure, whose message names the path. The checks only read file metadata and change
 * nothing on disk.
 */
#include "output/replace_target.h"

#include <sys/stat.h>

#include <string>

namespace kintrace {
namespace {

// What an entry of this kind is called in a message; null for the kinds a writer may replace.
const char* unreplaceableKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  // Regular files and symbolic links get here; a link to a folder counts as a link, because the
  // mode comes from lstat.
  return nullptr;
}

}  // namespace

WriteStatus checkReplaceable(const std::filesystem::path& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) return WriteStatus::success();  // nothing to replace
  if (const char* kind = unreplaceableKind(entry.st_mode)) {
    return WriteStatus::failure("cannot replace " + path.string() + ": it is " + kind +
                                ", not a regular file");
  }
  return WriteStatus::success();
}

WriteStatus checkNotAnInput(const std::filesystem::path& output,
                            std::span<const std::filesystem::path> inputs) {
  struct stat target {};
  if (::lstat(output.c_str(), &target) != 0) return WriteStatus::success();
  for (const std::filesystem::path& input : inputs) {
    struct stat read {};
    // Device and inode together identify a file, so "a.txt", "./a.txt" and a hard link to it all
    // match. stat follows a linked input to its file; an input that cannot be examined is skipped.
    if (::stat(input.c_str(), &read) == 0 && read.st_dev == target.st_dev &&
        read.st_ino == target.st_ino) {
      return WriteStatus::failure("cannot write " + output.string() + ": it is the input " +
                                  input.string() + " of this command; choose another name");
    }
  }
  return WriteStatus::success();
}

WriteStatus checkOutputTargets(std::span<const std::filesystem::path> outputs,
                               std::span<const std::filesystem::path> inputs) {
  for (const std::filesystem::path& output : outputs) {
    if (WriteStatus status = checkReplaceable(output); !status.ok) return status;
    if (WriteStatus status = checkNotAnInput(output, inputs); !status.ok) return status;
  }
  return WriteStatus::success();
}

}  // namespace kintrace
