#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kintrace {

// What the window says about a chosen data file after reading its header: whether it can be used
// and one line of text, "K time courses, G genes, M points" or the reader's message saying why
// not (naming the file and the line). A path that is not a regular file (a FIFO, a device) is
// refused without being opened for reading, so that it cannot block the window.
struct DataFileSummary {
  bool usable = false;
  std::string text;
};
DataFileSummary summarizeDataFile(const std::filesystem::path& dataFile);

// `path` made absolute against the working directory and normalised, without a trailing
// separator ("" is the working directory).
std::filesystem::path absolutePath(const std::filesystem::path& path);

// Why the run could not write into `folder` (absolute), or nothing when it can: the folder must
// exist, be a folder and take a new file (checked by creating and removing one, which also holds
// for users whom permission bits do not stop). The message names the absolute path.
std::optional<std::string> outputFolderProblem(const std::filesystem::path& folder);

// The folder proposed for the results of a run on `dataFile` (absolute) when none has been chosen:
// a folder named after the data file (its name without the last extension) beside it, when the
// data file's folder takes a new file and that name is free or already a folder; otherwise the
// same name in the "Kintrace" folder of `documents`.
std::filesystem::path proposedOutputFolder(const std::filesystem::path& dataFile,
                                           const std::filesystem::path& documents);

// What an output folder already holds, as far as a new run on a data file is concerned.
enum class FolderResults {
  None,              // no result file of a run
  SameDataFile,      // results whose run record names this data file
  OtherDataFile,     // results whose run record names another data file
  UnrecordedDataFile // result files without a readable record of their data file (older runs)
};
struct FolderResultsCheck {
  FolderResults kind = FolderResults::None;
  std::string recordedDataFile;  // the record's data file, for OtherDataFile
};

// Looks at `folder` (absolute) for the result files of a run and at its run record's
// data_file.path, compared with `absoluteDataFile` as absolute, normalised paths (also after
// resolving links, when both exist). A folder whose record names a data file counts as holding
// that file's results even when some result files are missing.
FolderResultsCheck resultsInFolder(const std::filesystem::path& folder,
                                   const std::filesystem::path& absoluteDataFile);

// The name of a run's own subfolder: the data file's name without its last extension, a dash and
// the local start time as YYYYMMDD-HHMMSS ("IRMA-20270102-134501").
std::string runSubfolderName(const std::filesystem::path& dataFile, const std::tm& localTime);

// Creates the subfolder runSubfolderName(dataFile, localTime) in `folder` (adding "-2", "-3", ...
// when that name is taken) and returns its absolute path; nothing, with `problem` set to a
// message naming the folder, when it cannot be created.
std::optional<std::filesystem::path> createRunSubfolder(const std::filesystem::path& folder,
                                                        const std::filesystem::path& dataFile,
                                                        const std::tm& localTime,
                                                        std::string& problem);

}  // namespace kintrace
