/*
 * Summarises a data file from its header, makes paths absolute and finds out whether a folder can
 * take output. Failures come back as values to show: a false flag with the reader's message, or a
 * sentence naming the folder.
 */
#include "app/path_checks.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

#include "engine/data_file_reader.h"

namespace kintrace {

DataFileSummary summarizeDataFile(const std::filesystem::path& dataFile) {
  DataFileHeader header;
  const Status status = readDataFileHeader(dataFile, header);
  if (!status.ok()) return {false, status.message()};
  return {true, std::to_string(header.declaredDatasetCount) + " time courses, " +
                    std::to_string(header.geneCount) + " genes, " +
                    std::to_string(header.declaredExperimentCount) + " points"};
}

// An empty path stands for the current folder; if the system cannot resolve the path, it is
// normalised as given.
std::filesystem::path absolutePath(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path base = path.empty() ? std::filesystem::path(".") : path;
  std::filesystem::path absolute = std::filesystem::absolute(base, error);
  if (error) absolute = base;
  // Works on the text alone: /a/b/../c becomes /a/c, without following symbolic links.
  absolute = absolute.lexically_normal();
  // "/a/b/" and "/a/b/." both name /a/b.
  if (absolute.has_relative_path() && !absolute.has_filename()) absolute = absolute.parent_path();
  return absolute;
}

// Returns nothing when the folder is usable, judged by really writing a file.
std::optional<std::string> outputFolderProblem(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return "The output folder " + folder.string() + " does not exist or is not a folder!";
  }
  // A probe file of a name no run writes; removed again at once.
  const std::filesystem::path probe =
      folder / (".kintrace-write-check-" + std::to_string(::getpid()));
  bool written = false;
  {
    // The flush brings a failed write to light before the verdict, and the block closes the file
    // before it is removed.
    std::ofstream out(probe, std::ios::binary);
    written = out && (out << "x") && out.flush();
  }
  std::filesystem::remove(probe, error);
  if (!written) return "The output folder " + folder.string() + " cannot be written!";
  return std::nullopt;
}

}  // namespace kintrace
