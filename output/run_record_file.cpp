// run.json: the record of a run as JSON, written by hand in a fixed key order.
#include "output/run_record_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "output/file_formats.h"
#include "output/whole_file.h"

namespace kintrace {
namespace {

// Length of the valid UTF-8 sequence at the start of `text` (a shortest form, not a surrogate,
// at most U+10FFFF), or 0 when it does not start with one.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  // Byte 0 is read without a size check, so the text must not be empty; the loop condition in
  // validUtf8 ensures that.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned least = 0;
  // Leads 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin an overlong form,
  // and those above 0xF4 would exceed U+10FFFF, so they all end in the 0 below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and
  // 4. For the bytes E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC.
  unsigned code = lead & (0x7F >> length);
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at) & 0x3F);
  }
  // The byte patterns alone let some bad forms through: E0 80 80 decodes to 0, below its least of
  // 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// `text` with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Dropping a single byte lets decoding resume at the next possible lead. A cut-off E2 82
      // followed by "A" becomes two replacement characters and then the "A", which is not
      // swallowed.
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string hexBytes(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // Without the cast, a byte from 0x80 up could be a negative char and index before the table.
    // 0xE9 gives "e9".
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 0x0F];
  }
  return out;
}

// A JSON string of `text`, always valid UTF-8 (see validUtf8).
std::string jsonString(std::string_view raw) {
  const std::string text = validUtf8(raw);
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // JSON forbids raw control characters below 0x20; 0x7F is escaped as well. Bytes from 0x80
        // up are copied as they are, since validUtf8 has already made them whole sequences. An
        // escape is six characters and a terminator, which fits the eight-byte buffer.
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// A path as a JSON string, or null for none (a private copy of the data, run_request.h).
std::string pathOrNull(const std::string& path) { return path.empty() ? "null" : jsonString(path); }

// JSON has no NaN or infinity, so these become null. to_chars gives the shortest text that reads
// back as the same double, whatever the locale: 0.1 stays "0.1" and 1.0 becomes "1".
std::string number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string number(int value) { return std::to_string(value); }
std::string number(std::uintmax_t value) { return std::to_string(value); }

// Builds the text one member at a time; objects and arrays opened with `open` are closed with
// `close`, and commas go between members.
class JsonText {
 public:
  // The value is inserted verbatim, so it must already be JSON text, as jsonString, number and
  // pathOrNull return it; only the key is quoted here.
  void member(std::string_view key, const std::string& value) {
    startMember(key);
    text_ += value;
  }
  void open(std::string_view key, char bracket) {
    startMember(key);
    text_ += bracket;
    // Pushed after startMember, so that the bracket itself is placed and separated as a member of
    // the enclosing level.
    firstInLevel_.push_back(true);
  }
  // Needs an open level, and the bracket must match the one given to the latest open, as neither
  // is checked. The level is popped before the line break so that the bracket lines up with its
  // opener's line; an empty container stays on one line as {} or [].
  void close(char bracket) {
    const bool empty = firstInLevel_.back();
    firstInLevel_.pop_back();
    if (!empty) newLine();
    text_ += bracket;
  }
  // An array of values on one line.
  void inlineArray(std::string_view key, const std::vector<std::string>& values) {
    startMember(key);
    text_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) text_ += ", ";
      text_ += values[i];
    }
    text_ += ']';
  }
  std::string finish() {
    text_ += '\n';
    // Moves the text out, so this is the last call on the object, made once each level is closed.
    return std::move(text_);
  }

 private:
  // An empty key: an element of an array, or the outermost object.
  void startMember(std::string_view key) {
    // With no level open this is the outermost object, which gets neither comma nor line break.
    // Otherwise the comma is written before the second and later members, so none trails the last
    // one.
    if (!firstInLevel_.empty()) {
      if (!firstInLevel_.back()) text_ += ',';
      firstInLevel_.back() = false;
      newLine();
    }
    if (!key.empty()) text_ += jsonString(key) + ": ";
  }
  void newLine() {
    text_ += '\n';
    text_.append(2 * firstInLevel_.size(), ' ');
  }

  std::string text_;
  // One entry per open bracket, true until that level gets its first member. Its size is the
  // nesting depth, from which newLine takes two blanks per level.
  std::vector<bool> firstInLevel_;
};

void digestMembers(JsonText& json, const FileDigest& digest) {
  json.member("size", number(digest.size));
  json.member("sha256", jsonString(digest.sha256));
}

}  // namespace

// The key order in the file is the order of the calls here, and each open needs its close in the
// same sequence, or later members land in the wrong object.
std::string runRecordJson(const RunRecord& record) {
  JsonText json;
  json.open("", '{');
  json.member("kintrace_version", jsonString(record.version));
  json.open("front_end", '{');
  json.member("program", jsonString(record.program));
  std::vector<std::string> arguments;
  for (const std::string& argument : record.arguments) arguments.push_back(jsonString(argument));
  json.inlineArray("arguments", arguments);
  json.close('}');
  json.member("started_utc", jsonString(record.startedUtc));
  json.member("finished_utc", jsonString(record.finishedUtc));
  json.member("host", jsonString(record.host));
  json.member("threads", number(record.threads));
  json.member("mpi_ranks", number(record.mpiRanks));
  json.member("vector_kernel", jsonString(record.vectorKernel));

  json.open("data_file", '{');
  json.member("path", pathOrNull(record.dataFilePath));
  // The exact bytes of a path that is not valid UTF-8, which "path" can only show.
  if (validUtf8(record.dataFilePath) != record.dataFilePath) {
    json.member("path_bytes_hex", jsonString(hexBytes(record.dataFilePath)));
  }
  if (record.dataFile) {
    digestMembers(json, *record.dataFile);
  } else {
    // Without a digest both keys remain, with null values, so a reader finds the same keys either
    // way.
    json.member("size", "null");
    json.member("sha256", "null");
  }
  json.member("declared_time_courses", number(record.declaredDatasets));
  json.member("time_courses", number(static_cast<int>(record.timeCourses.size())));
  json.member("genes", number(record.genes));
  json.member("inputs", number(record.inputs));
  json.member("declared_experiments", number(record.declaredExperiments));
  json.open("courses", '[');
  for (const RecordedTimeCourse& course : record.timeCourses) {
    json.open("", '{');
    json.member("marker", jsonString(course.marker));
    json.member("points", number(course.points));
    json.member("null_space_dimension", number(course.nullSpaceDimension));
    json.close('}');
  }
  json.close(']');
  // Both the path and the digest are needed; if either is absent, the whole object is replaced by
  // null.
  if (record.namesTablePath && record.namesTable) {
    json.open("names_table", '{');
    json.member("path", pathOrNull(*record.namesTablePath));
    digestMembers(json, *record.namesTable);
    json.close('}');
  } else {
    json.member("names_table", "null");
  }
  json.close('}');

  json.open("parameters", '{');
  json.member("lambda", number(record.lambda));
  json.member("link_threshold", number(record.linkThreshold));
  json.member("coexpression_threshold", number(record.coexpressionThreshold));
  json.close('}');

  json.member("iterations", number(record.iterations));
  json.member("initial_objective", number(record.initialObjective));
  std::vector<std::string> objectives;
  // A non-finite objective becomes null instead of being skipped, so positions in the array still
  // match those in the record.
  for (const double objective : record.objectives) objectives.push_back(number(objective));
  json.inlineArray("objectives", objectives);
  json.open("programmes", '{');
  json.member("solver", jsonString(record.solver));
  json.member("solved", number(record.programmesSolved));
  json.member("resolved", number(record.programmesResolved));
  json.member("rows_kept", number(record.rowsKept));
  json.close('}');
  json.open("stage_seconds", '{');
  for (const RecordedStage& stage : record.stages) json.member(stage.name, number(stage.seconds));
  json.close('}');
  json.member("leave_one_out_runs", number(record.leaveOneOutRuns));
  // Unlike the null members above, this key is left out entirely when there is nothing to report.
  if (!record.stabilityMissing.empty()) {
    json.member("stability_missing", jsonString(record.stabilityMissing));
  }  json.member("all_links", record.allLinks ? "true" : "false");

  json.open("result_files", '[');
  for (const RecordedFile& file : record.files) {
    json.open("", '{');
    json.member("name", jsonString(file.name));
    digestMembers(json, file.digest);
    json.close('}');
  }
  json.close(']');
  json.close('}');
  return json.finish();
}

// The whole text is built in memory before writeWholeFile is called, and that call's status is
// returned unchanged.
WriteStatus writeRunRecordFile(const std::filesystem::path& directory, const RunRecord& record) {
  return writeWholeFile(directory / runRecordFileName, runRecordJson(record));
}

}  // namespace kintrace
