// The run record's main lines for the results window's summary.
#include "app/run_record_reader.h"

#include "app/short_number_text.h"

namespace kintrace {

std::vector<SummaryRow> runRecordRows(const RunRecordReading& record) {
  std::vector<SummaryRow> rows;
  if (!record.found) return rows;
  if (!record.problem.empty()) {
    rows.push_back({"Run record", record.problem});
    return rows;
  }
  const RunRecordLines& lines = record.lines;
  if (lines.version) rows.push_back({"Made by", "Kintrace " + *lines.version});
  if (lines.dataFileSize) rows.push_back({"Data file size", shortNumberText(*lines.dataFileSize) + " bytes"});
  if (lines.dataFileSha256) rows.push_back({"Data file SHA-256", *lines.dataFileSha256});
  if (lines.startedUtc) rows.push_back({"Started (UTC)", *lines.startedUtc});
  if (lines.finishedUtc) rows.push_back({"Finished (UTC)", *lines.finishedUtc});
  return rows;
}

}  // namespace kintrace
