// The run record and the result files it vouches for, read with nlohmann's JSON library (a
// well-kept header-only Debian package) so that no JSON parsing is written by hand.
#include "interchange/results_folder_reader.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <system_error>
#include <utility>

#include "engine/text_input.h"
#include "output/file_formats.h"

namespace kintrace::interchange {
namespace {

using Json = nlohmann::json;

// An absent key and a value of another type both come back as nullopt, so one odd entry costs its
// own line and not the whole record. The readers below keep the same rule. `object` has to be a
// JSON object, which the callers establish first.
std::optional<std::string> textAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Takes integers as well as fractions, so 5 is read as 5.0; null is not a number and gives
// nullopt.
std::optional<double> numberAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

// Stricter than numberAt: a value written with a fraction, even 3.0, is held as floating point by
// the library and gives nullopt.
std::optional<int> integerAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<int>();
}

// The pointer leads into `object` itself and copies nothing, so it may be used only while that
// value lives and is not changed.
const Json* objectAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_object()) return nullptr;
  return &*found;
}

// The "result_files" array into `files`; false when it is there but not a list of
// {name, size, sha256} objects. `listsFiles` tells whether the array is there.
bool readFileList(const Json& record, std::map<std::string, FileDigest, std::less<>>& files,
                  bool& listsFiles) {
  const auto list = record.find("result_files");
  // A record without the list is still a valid record. `listsFiles` then keeps its value, which
  // lets the caller tell it from a record whose list is there but empty.
  if (list == record.end()) return true;
  if (!list->is_array()) return false;
  listsFiles = true;
  for (const Json& entry : *list) {
    if (!entry.is_object()) return false;
    const std::optional<std::string> name = textAt(entry, "name");
    const std::optional<std::string> sha256 = textAt(entry, "sha256");
    const auto size = entry.find("size");
    // One bad entry refuses the whole list, since a file left out silently would later look like
    // one the run did not write. The size must be a whole number of zero or more: -1 and 12.5 are
    // both refused.
    if (!name || !sha256 || size == entry.end() || !size->is_number_unsigned()) return false;
    // When a name occurs twice, the later entry replaces the earlier one.
    files[*name] = FileDigest{size->get<std::uintmax_t>(), *sha256};
  }
  return true;
}

// Paths go into messages through this function, so that control characters in a file name do not
// break up the text.
std::string shown(const std::filesystem::path& path) {
  return controlCharactersEscaped(path.string());
}

}  // namespace

// There are three outcomes: `found` false when there is no record, `found` with a `problem` when
// there is one that cannot be used, and `found` with `lines` filled. Within the lines, a missing
// or mistyped entry is left unset and is not a problem.
RunRecordReading readRunRecord(const std::filesystem::path& folder) {
  RunRecordReading reading;
  const std::filesystem::path path = folder / runRecordFileName;
  std::string text;
  std::string message;
  bool absent = false;
  if (!readRegularTextFile(path, text, message, &absent)) {
    // Only absence counts as "no record". A record that is there but cannot be read is reported as
    // found with a problem, so it is not mistaken for a folder without one.
    if (absent) return reading;
    reading.found = true;
    reading.problem = message;
    return reading;
  }
  reading.found = true;
  // Without exceptions, text that is not JSON comes back as a discarded value, which has to be
  // tested before anything is looked up in it.
  const Json record = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (record.is_discarded()) {
    reading.problem = shown(path) + ": not a run record (not JSON)";
    return reading;
  }
  if (!record.is_object()) {
    reading.problem = shown(path) + ": not a run record (expected a JSON object)";
    return reading;
  }
  RunRecordLines& lines = reading.lines;
  // The file list is the one part whose wrong shape refuses the record, because readResultFile
  // checks files against it.
  if (!readFileList(record, lines.files, lines.listsFiles)) {
    reading.problem = shown(path) + ": not a run record (\"result_files\" is not a list of "
                                    "name, size and sha256)";
    return reading;
  }
  lines.version = textAt(record, "kintrace_version");
  if (const Json* dataFile = objectAt(record, "data_file")) {
    lines.dataFilePath = textAt(*dataFile, "path");
    lines.dataFileSize = numberAt(*dataFile, "size");
    lines.dataFileSha256 = textAt(*dataFile, "sha256");
    lines.timeCourses = integerAt(*dataFile, "time_courses");
    lines.genes = integerAt(*dataFile, "genes");
    lines.inputs = integerAt(*dataFile, "inputs");
  }
  if (const Json* parameters = objectAt(record, "parameters")) {
    lines.lambda = numberAt(*parameters, "lambda");
    lines.linkThreshold = numberAt(*parameters, "link_threshold");
    lines.coexpressionThreshold = numberAt(*parameters, "coexpression_threshold");
  }
  lines.iterations = integerAt(record, "iterations");
  lines.threads = integerAt(record, "threads");
  if (const auto found = record.find("objectives");
      found != record.end() && found->is_array() && !found->empty()) {
    // A value the record could not hold (not finite) is written as null.
    const Json& last = found->back();
    // The last objective is the final one: [12.5, 9.1] gives 9.1. A null at the end becomes NaN
    // and not an unset value, so "not finite" stays distinct from "not recorded".
    lines.finalObjective = last.is_number() ? last.get<double>() : std::nan("");
  } else {
    // With no list, or an empty one, the objective before the first iteration stands in.
    lines.finalObjective = numberAt(record, "initial_objective");
  }
  if (const Json* programmes = objectAt(record, "programmes")) {
    lines.resolvedProgrammes = integerAt(*programmes, "resolved");
    lines.keptRows = integerAt(*programmes, "rows_kept");
    lines.solver = textAt(*programmes, "solver");
  }
  if (const Json* stages = objectAt(record, "stage_seconds")) {
    // Entries that are not numbers are skipped. An empty object gives a sum of 0.0, while a record
    // without the object leaves the total unset.
    double sum = 0.0;
    for (const auto& [name, seconds] : stages->items()) {
      if (seconds.is_number()) sum += seconds.get<double>();
    }
    lines.stageSeconds = sum;
  }
  lines.startedUtc = textAt(record, "started_utc");
  lines.finishedUtc = textAt(record, "finished_utc");
  return reading;
}

std::optional<std::string> pendingResultSet(const std::filesystem::path& folder) {
  // Errors end the loop and do not throw, so a folder that is absent or cannot be listed gives
  // nullopt, the same as one with no pending set.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.rfind(stagingFolderPrefix, 0) != 0) continue;
    std::error_code ignored;
    // is_directory follows links, so a link to a folder has to be ruled out separately.
    if (!entry->is_directory(ignored) || entry->is_symlink(ignored)) continue;
    // A staging folder without this marker does not count as pending, and the search goes on.
    if (!std::filesystem::exists(entry->path() / ".complete", ignored)) continue;
    return shown(folder) + " holds a result set that is still being put in place, or whose run "
                           "was stopped while putting it in place (" +
           shown(entry->path() / ".complete") +
           "): its files may be of two runs. Run infer into the folder again; it completes or "
           "replaces the set";
  }
  return std::nullopt;
}

std::optional<std::string> uncheckedFolderNote(const std::filesystem::path& folder) {
  const RunRecordReading record = readRunRecord(folder);
  if (record.vouches()) return std::nullopt;
  const std::string consequence =
      ": its files are used as they are, without a check that they belong to one run";
  if (!record.found) {
    return shown(folder) + " has no run record (" + runRecordFileName +
           "; runs of earlier versions and copies without it)" + consequence;
  }
  if (!record.problem.empty()) return record.problem + consequence;
  return shown(folder / runRecordFileName) + " lists no result files (a record of an early version)" +
         consequence;
}

// The order matters: a half-placed result set is refused before the record is believed, and the
// record is consulted before the file is opened. Success with `found` false means that there is
// nothing to use; `note` then says why if something was passed over.
Status readResultFile(const std::filesystem::path& file, ResultFileReading& result) {
  result = ResultFileReading{};
  // A bare file name has an empty parent path, and the folder to search is then the current one.
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  if (std::optional<std::string> pending = pendingResultSet(folder)) {
    return Status::badDataFile(*pending);
  }
  const RunRecordReading record = readRunRecord(folder);
  const bool vouched = record.vouches();
  const auto listed = record.lines.files.find(file.filename().string());
  if (vouched && listed == record.lines.files.end()) {
    // Not read at all: whatever is there (a file, a link, a FIFO) is not this run's.
    std::error_code error;
    // symlink_status looks at the entry itself and not at what it points to, so a dangling link
    // also counts as present and gets its note.
    const bool present = std::filesystem::symlink_status(file, error).type() !=
                         std::filesystem::file_type::not_found;
    if (present) {
      result.note = shown(file) + " is not used: the run record " +
                    shown(folder / runRecordFileName) +
                    " does not list it (another run's file, or one put there by hand)";
    }
    return Status::success();
  }
  bool absent = false;
  std::string message;
  if (!readRegularTextFile(file, result.text, message, &absent)) {
    // Without a vouching record a missing file is an ordinary outcome. With one, the file is known
    // to be listed by now, so its absence is an error.
    if (absent && !vouched) return Status::success();
    if (absent) {
      return Status::badDataFile(shown(file) + " is missing, but the run record " +
                                 shown(folder / runRecordFileName) + " lists it");
    }
    return Status::badDataFile(message);
  }
  if (vouched) {
    const FileDigest& digest = listed->second;
    const bool sizeDiffers = result.text.size() != digest.size;
    // The hash is computed only when the sizes agree, and `sizeDiffers` also picks the word for
    // the message.
    if (sizeDiffers || sha256Hex(result.text) != digest.sha256) {
      // Cleared so that the refused contents do not reach a caller that looks at the text in spite
      // of the status.
      result.text.clear();
      return Status::badDataFile(
          shown(file) + " is not the file its run wrote: its " +
          (sizeDiffers ? "size" : "SHA-256") + " differs from the run record " +
          shown(folder / runRecordFileName) + " (changed since, or of another run); refused");
    }
  }
  result.found = true;
  return Status::success();
}

bool isResultFileName(std::string_view name) {
  for (const char* result : resultFileNames) {
    if (name == result) return true;
  }
  return false;
}

// Chooses the check by file name alone: a name that runs use for their results goes through
// readResultFile, and other names are read as they stand. For a required file, "not found" becomes
// an error here, with the note as its message when there is one.
Status readRequiredInput(const std::filesystem::path& file, std::string& text) {
  text.clear();
  if (!isResultFileName(file.filename().string())) {
    std::string message;
    if (!readRegularTextFile(file, text, message)) return Status::badDataFile(message);
    return Status::success();
  }
  ResultFileReading reading;
  if (Status status = readResultFile(file, reading); !status.ok()) return status;
  if (!reading.found) {
    return Status::badDataFile(reading.note.empty()
                                   ? "cannot open " + shown(file) + ": " + openFailureReason(ENOENT)
                                   : reading.note);
  }
  text = std::move(reading.text);
  return Status::success();
}

}  // namespace kintrace::interchange
