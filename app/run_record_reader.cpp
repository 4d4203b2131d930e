// The run record's main lines for the results window's summary.
#include "app/run_record_reader.h"

#include "app/short_number_text.h"

#include <system_error>

namespace kintrace {

// Compares the folder with its record by name, presence and size; the contents are not hashed
// here. A record that lists no files counts as no results.
bool holdsRecordedResults(const std::filesystem::path& folder) {
  const RunRecordReading record = readRunRecord(folder);
  if (!record.vouches() || record.lines.files.empty()) return false;
  if (interchange::pendingResultSet(folder)) return false;
  for (const auto& [name, digest] : record.lines.files) {
    // A name is a plain file name beside the record, never a path elsewhere.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      return false;
    }
    std::error_code error;
    const std::filesystem::path path = folder / name;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    // On failure file_size returns the largest uintmax_t value and sets error, so error is tested
    // along with the size.
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error || bytes != digest.size) return false;
  }
  return true;
}

// A record that was not found gives no rows, and one with a problem gives that single row.
// Otherwise absent lines are left out rather than shown blank.
std::vector<SummaryRow> runRecordRows(const RunRecordReading& record) {
  std::vector<SummaryRow> rows;
  if (!record.found) return rows;
  if (!record.problem.empty()) {
    rows.push_back({"Run record", record.problem});
    return rows;
  }
  const RunRecordLines& lines = record.lines;
  if (lines.version) rows.push_back({"Made by", "Kintrace " + *lines.version});
  // A size of 1500 reads "1500 bytes": shortNumberText keeps whole numbers of this length out of
  // exponent form.
  if (lines.dataFileSize) rows.push_back({"Data file size", shortNumberText(*lines.dataFileSize) + " bytes"});
  if (lines.dataFileSha256) rows.push_back({"Data file SHA-256", *lines.dataFileSha256});
  if (lines.startedUtc) rows.push_back({"Started (UTC)", *lines.startedUtc});
  if (lines.finishedUtc) rows.push_back({"Finished (UTC)", *lines.finishedUtc});
  return rows;
}

}  // namespace kintrace
