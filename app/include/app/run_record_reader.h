#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/results_summary.h"
#include "interchange/results_folder_reader.h"

namespace kintrace {

// The run record is read by the one reader of a results folder (interchange), which the command
// line and Python use too.
using interchange::readRunRecord;
using interchange::RunRecordLines;
using interchange::RunRecordReading;

// Whether `folder` holds a complete, recorded result set: its record vouches for its files and
// lists each of the run's result files, each there as a regular file of the recorded size, and no
// set is being put in place. Cheap (no file but the record is read), for deciding at start
// whether earlier results can be opened; opening them checks every file's digest.
bool holdsRecordedResults(const std::filesystem::path& folder);

// The summary's lines of a record, in this order, each only when the record holds it: "Made by"
// (Kintrace and the version), "Data file size" (bytes), "Data file SHA-256", "Started (UTC)",
// "Finished (UTC)"; a record that could not be read gives one line "Run record" saying why.
std::vector<SummaryRow> runRecordRows(const RunRecordReading& record);

}  // namespace kintrace
