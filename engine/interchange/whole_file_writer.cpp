// Writing a whole exported file at once, so that no half-written file is ever left behind.
#include "engine/interchange/whole_file_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace kintrace::interchange {

WriteStatus writeWholeFile(const std::filesystem::path& path, std::string_view contents) {
  return writeWholeFile(path, contents, WrittenFileCheck());
}

WriteStatus writeWholeFile(const std::filesystem::path& path, std::string_view contents,
                           const WrittenFileCheck& check) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
      return WriteStatus::failure("cannot create " + temporary.string() + ": " +
                                  std::strerror(errno));
    }
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    file.close();
    if (!file) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return WriteStatus::failure("cannot write " + temporary.string());
    }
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
