#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/results_summary.h"
#include "interchange/results_folder_reader.h"

namespace kintrace {

// The run record is read by the one reader of a results folder (interchange), which the command
// line and Python use too.
using interchange::readRunRecord;
using interchange::RunRecordLines;
using interchange::RunRecordReading;

// The summary's lines of a record, in this order, each only when the record holds it: "Made by"
// (Kintrace and the version), "Data file size" (bytes), "Data file SHA-256", "Started (UTC)",
// "Finished (UTC)"; a record that could not be read gives one line "Run record" saying why.
std::vector<SummaryRow> runRecordRows(const RunRecordReading& record);

}  // namespace kintrace
