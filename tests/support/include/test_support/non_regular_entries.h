#pragma once
// Entries that are not plain files, for tests of writers that must leave them alone.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace kintrace::testing {

enum class SpecialEntry { Fifo, Socket, Folder };

inline const char* nameOf(SpecialEntry kind) {
  switch (kind) {
    case SpecialEntry::Fifo: return "FIFO";
    case SpecialEntry::Socket: return "socket";
    case SpecialEntry::Folder: return "folder";
  }
  return "?";
}

// Creates an entry of `kind` at `path`; false when the system refused. A socket's path must be
// shorter than about 100 bytes (the system's limit for socket addresses).
inline bool makeSpecialEntry(SpecialEntry kind, const std::filesystem::path& path) {
  switch (kind) {
    case SpecialEntry::Fifo:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case SpecialEntry::Folder:
      return ::mkdir(path.c_str(), 0700) == 0;
    case SpecialEntry::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.native().size() >= sizeof address.sun_path) return false;
      std::strcpy(address.sun_path, path.c_str());
      const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (socket < 0) return false;
      // The bound name stays in the folder after the socket is closed.
      const bool bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address),
                                sizeof address) == 0;
      ::close(socket);
      return bound;
    }
  }
  return false;
}

// The kind bits of the entry at `path` itself (0 when there is none).
inline mode_t entryKind(const std::filesystem::path& path) {
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0 ? (entry.st_mode & S_IFMT) : 0;
}

// A short-named scratch folder under /tmp, for socket paths; removed with its contents.
class ShortScratchFolder {
 public:
  ShortScratchFolder() {
    char name[] = "/tmp/kt.XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = name;
  }
  ~ShortScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ShortScratchFolder(const ShortScratchFolder&) = delete;
  ShortScratchFolder& operator=(const ShortScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kintrace::testing
