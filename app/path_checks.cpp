/*
 * Examines data files and output folders, and proposes or creates places for results. A proposal
 * beside the data file has to pass the same write check that callers can run on a folder of their
 * own. Whether a folder holds results of the same data file is decided from its run record first,
 * then from known result file names. Failures come back as text or an empty optional, and no state
 * is kept between calls, though the write check and the subfolder creation do touch the disk.
 */
#include "app/path_checks.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "app/run_record_reader.h"
#include "engine/data_file_reader.h"
#include "engine/text_input.h"
#include "output/file_formats.h"

namespace kintrace {

DataFileSummary summarizeDataFile(const std::filesystem::path& dataFile) {
  // A FIFO (or device) would hold the window until a writer came; it is refused unopened.
  if (std::optional<std::string> problem = regularFileProblem(dataFile)) return {false, *problem};
  DataFileHeader header;
  const Status status = readDataFileHeader(dataFile, header, DataFileKinds::regularOnly);
  if (!status.ok()) return {false, status.message()};
  return {true, std::to_string(header.declaredDatasetCount) + " time courses, " +
                    std::to_string(header.geneCount) + " genes, " +
                    std::to_string(header.declaredExperimentCount) + " points"};
}

std::filesystem::path absolutePath(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path base = path.empty() ? std::filesystem::path(".") : path;
  std::filesystem::path absolute = std::filesystem::absolute(base, error);
  // If the path cannot be made absolute it is still normalised, so the result may stay relative.
  if (error) absolute = base;
  absolute = absolute.lexically_normal();
  // "/a/b/" and "/a/b/." both name /a/b.
  if (absolute.has_relative_path() && !absolute.has_filename()) absolute = absolute.parent_path();
  return absolute;
}

// For "/data/yeast.txt" this proposes "/data/yeast" if that name is free or already a folder, and
// /data can be written. A data file called "/data/yeast" occupies the name itself, so its proposal
// goes under the documents folder. Nothing is created here.
std::filesystem::path proposedOutputFolder(const std::filesystem::path& dataFile,
                                           const std::filesystem::path& documents) {
  std::string name = dataFile.stem().string();
  if (name.empty() || name == "." || name == "..") name = "results";
  const std::filesystem::path beside = dataFile.parent_path() / name;
  std::error_code error;
  // exists() also returns false when the lookup fails, so the error is tested before the name
  // counts as free.
  const bool free = !std::filesystem::exists(beside, error) && !error;
  const bool folder = std::filesystem::is_directory(beside, error);
  if ((free || folder) && !outputFolderProblem(dataFile.parent_path())) return beside;
  return documents / "Kintrace" / name;
}

std::optional<std::string> outputFolderProblem(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return "The output folder " + folder.string() + " does not exist or is not a folder!";
  }
  // A probe file of a name no run writes; removed again at once.
  const std::filesystem::path probe =
      folder / (".kintrace-write-check-" + std::to_string(::getpid()));
  // The inner block closes the stream before the probe is removed.
  bool written = false;
  {
    std::ofstream out(probe, std::ios::binary);
    // The flush pushes the byte out while the result can still be tested; a failure at closing
    // would go unnoticed.
    written = out && (out << "x") && out.flush();
  }
  std::filesystem::remove(probe, error);
  if (!written) return "The output folder " + folder.string() + " cannot be written!";
  return std::nullopt;
}

namespace {

// Comparing normalised text first works even for files that no longer exist. equivalent() then
// catches two names of one file, such as a symbolic link; if it fails, the paths count as
// different.
bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (absolutePath(a) == absolutePath(b)) return true;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

// A recorded data file path settles the answer at once, and the result files are looked for only
// without one. A single known file name is then enough to report results of unknown origin.
FolderResultsCheck resultsInFolder(const std::filesystem::path& folder,
                                   const std::filesystem::path& absoluteDataFile) {
  const RunRecordReading record = readRunRecord(folder);
  if (const std::optional<std::string>& recorded = record.lines.dataFilePath) {
    if (samePath(*recorded, absoluteDataFile)) return {FolderResults::SameDataFile, {}};
    return {FolderResults::OtherDataFile, *recorded};
  }
  for (const char* name : resultFileNames) {
    std::error_code error;
    if (std::filesystem::exists(folder / name, error)) return {FolderResults::UnrecordedDataFile, {}};
  }
  return {};
}

std::string runSubfolderName(const std::filesystem::path& dataFile, const std::tm& localTime) {
  char stamp[64];
  // tm counts years from 1900 and months from 0, so tm_year 99 and tm_mon 0 print as 199901. Zero
  // padding makes names with the same stem sort by time.
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  std::string stem = dataFile.stem().string();
  if (stem.empty()) stem = "run";
  return stem + stamp;
}

// The folder must already exist, since create_directory makes no parents. Names are tried as base,
// base-2 and so on up to base-100, and problem is set only when nothing is returned.
std::optional<std::filesystem::path> createRunSubfolder(const std::filesystem::path& folder,
                                                        const std::filesystem::path& dataFile,
                                                        const std::tm& localTime,
                                                        std::string& problem) {
  const std::string base = runSubfolderName(dataFile, localTime);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::filesystem::path candidate =
        absolutePath(folder / (attempt == 1 ? base : base + "-" + std::to_string(attempt)));
    std::error_code error;
    // create_directory is false without an error when the name is taken: try the next one.
    if (std::filesystem::create_directory(candidate, error)) return candidate;
    // A real error ends the search, unlike a taken name, which the next number can get round.
    if (error) {
      problem = "The run's subfolder " + candidate.string() + " cannot be created: " +
                error.message() + "!";
      return std::nullopt;
    }
  }
  problem = "No free name for the run's subfolder in " + folder.string() + "!";
  return std::nullopt;
}

}  // namespace kintrace
