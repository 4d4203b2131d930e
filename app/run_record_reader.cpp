// The run record's main lines for the results window, read with nlohmann's JSON library (a
// well-kept header-only Debian package) so that no JSON parsing is written by hand here.
#include "app/run_record_reader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/short_number_text.h"

namespace kintrace {
namespace {

using Json = nlohmann::json;

std::optional<std::string> textAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<int> integerAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<int>();
}

std::optional<double> numberAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

const Json* objectAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_object()) return nullptr;
  return &*found;
}

}  // namespace

RunRecordReading readRunRecord(const std::filesystem::path& folder) {
  RunRecordReading reading;
  const std::filesystem::path path = folder / runRecordFileName;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return reading;
  reading.found = true;
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) {
    reading.problem = path.string() + ": cannot be read";
    return reading;
  }
  const Json record = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (record.is_discarded()) {
    reading.problem = path.string() + ": not a run record (not JSON)";
    return reading;
  }
  if (!record.is_object()) {
    reading.problem = path.string() + ": not a run record (expected a JSON object)";
    return reading;
  }
  RunRecordLines& lines = reading.lines;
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
    lines.finalObjective = last.is_number() ? last.get<double>() : std::nan("");
  } else {
    lines.finalObjective = numberAt(record, "initial_objective");
  }
  if (const Json* programmes = objectAt(record, "programmes")) {
    lines.resolvedProgrammes = integerAt(*programmes, "resolved");
    lines.keptRows = integerAt(*programmes, "rows_kept");
    lines.solver = textAt(*programmes, "solver");
  }
  if (const Json* stages = objectAt(record, "stage_seconds")) {
    double sum = 0.0;
    for (const auto& [name, seconds] : stages->items()) {
      if (seconds.is_number()) sum += seconds.get<double>();
    }
    lines.stageSeconds = sum;
  }
  if (const auto found = record.find("result_files"); found != record.end() && found->is_array()) {
    for (const Json& entry : *found) {
      if (!entry.is_object()) continue;
      const std::optional<std::string> name = textAt(entry, "name");
      const std::optional<double> size = numberAt(entry, "size");
      if (name && size) lines.resultFiles.emplace_back(*name, *size);
    }
  }
  lines.startedUtc = textAt(record, "started_utc");
  lines.finishedUtc = textAt(record, "finished_utc");
  return reading;
}

bool holdsRecordedResults(const std::filesystem::path& folder) {
  const RunRecordReading record = readRunRecord(folder);
  if (!record.found || !record.problem.empty() || record.lines.resultFiles.empty()) return false;
  for (const auto& [name, size] : record.lines.resultFiles) {
    // A name is a plain file name beside the record, never a path elsewhere.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      return false;
    }
    std::error_code error;
    const std::filesystem::path path = folder / name;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error || static_cast<double>(bytes) != size) return false;
  }
  return true;
}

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
