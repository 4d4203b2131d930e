/*
 * Writes a complete file under a temporary name in the target's folder, optionally checks it
 * there, then hands it over with the outcome to be put in place.
 */
#include "output/whole_file.h"

#include <memory>

#include "atomic_file.h"

namespace kintrace {

WriteStatus writeWholeFile(const std::filesystem::path& path, std::string_view contents,
                           const WrittenFileCheck& check) {
  // A bare file name has an empty parent path; "." stands for the current folder.
  const std::filesystem::path directory =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const std::string fileName = path.filename().string();
  std::filesystem::path temporary;
  std::unique_ptr<FileSink> sink = detail::createTemporaryFor(directory, fileName, temporary);
  if (!sink->status().ok) return sink->status();
  sink->append(contents);
  sink->finish();
  WriteStatus written = sink->status();
  if (written.ok && check) written = check(temporary);
  return detail::putInPlace(temporary, directory / fileName, written);
}

}  // namespace kintrace
