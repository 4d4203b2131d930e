#pragma once

#include <filesystem>
#include <string_view>

namespace kintrace {

// The calls by which a result set changes the file system while it is put in place
// (ResultSet::commit, the next run's prepare finishing an interrupted commit, and keeping a failed
// run's log). Each returns 0 or the system's error number (errno) and never follows a link at the
// last component of a path. `systemSetFiles()` is the real file system; a test hands a ResultSet
// one that makes chosen calls fail.
class SetFileSystem {
 public:
  virtual ~SetFileSystem() = default;
  // Gives the entry `from` the name `to`, replacing what stands there (rename).
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Gives the file `existing` the second name `added`, which must be free (link).
  virtual int link(const std::filesystem::path& existing, const std::filesystem::path& added) = 0;
  // Removes the name `path` (unlink).
  virtual int unlink(const std::filesystem::path& path) = 0;
  // Writes the data of the regular file `file` through to the disk (fsync).
  virtual int flush(const std::filesystem::path& file) = 0;
  // Creates `file`, which must not exist, with mode 0600, writes `text` into it and writes it
  // through to the disk. `created` tells whether the file was made (and only writing failed).
  virtual int create(const std::filesystem::path& file, std::string_view text, bool& created) = 0;
};

// The running system's calls. Lives for the whole program; safe to use from several threads.
SetFileSystem& systemSetFiles();

}  // namespace kintrace
