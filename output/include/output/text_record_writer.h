#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "output/byte_sink.h"
#include "output/record_layout.h"
#include "output/write_status.h"

namespace kintrace {

// Owns one open output file (or other sink) and writes text records to it: laid-out records of
// fixed fields and free-form records of at most 80 columns, every record ending with CR LF.
// Write failures never abort: the first one is remembered, later bytes are dropped, and `status`
// and `close` report it. Records written while no sink is open are dropped.
class TextRecordWriter {
 public:
  TextRecordWriter();
  ~TextRecordWriter();
  TextRecordWriter(const TextRecordWriter&) = delete;
  TextRecordWriter& operator=(const TextRecordWriter&) = delete;

  // Creates `path`, or truncates it when it exists. Returns the failure to create it, if any;
  // the writer then stays without sink.
  WriteStatus openReplace(const std::filesystem::path& path);
  // Writes into `bytes` (appending); `bytes` must outlive the writer's use of it.
  void openInMemory(std::string& bytes);
  // Writes into `sink`, which the writer then owns. Closes any sink opened before.
  void open(std::unique_ptr<ByteSink> sink);

  // Writes one laid-out record with `values` in order; the layout is reused on new lines while
  // values remain. The record ends (CR LF) at the first value field with no value left, at a
  // stop-if-no-values mark with no value left, or after the last field, where a final no-line-end
  // mark leaves the line open for the next record instead. A value of the wrong kind for its field
  // (a string for a number, a real for an integer, a number for text) fills the field with
  // asterisks; an integer in a fixed field is written as a real.
  void writeLaidOut(const RecordLayout& layout, std::span<const RecordValue> values = {});
  // The same with a vector of reals as the value list.
  void writeLaidOut(const RecordLayout& layout, std::span<const double> values);

  // Writes one free-form record: reals take 24 columns each, placed one after the other; strings
  // follow a leading blank at the start of each line; lines break before column 81. Ends the last
  // line with CR LF (a line holding nothing is written as one blank).
  void writeFreeForm(std::span<const FreeFormValue> values);
  // The same with a vector of reals.
  void writeFreeForm(std::span<const double> values);

  // Writes `text` as one line of its own, as it stands, ended with CR LF (a line left open by a
  // no-line-end record is ended first). For tabular files whose cells are not fixed fields.
  void writeLine(std::string_view text);

  // Appends `bytes` as they stand: whole records rendered beforehand (by another writer on an
  // in-memory sink, say), each with its own CR LF. A line left open by a no-line-end record is
  // ended first.
  void writeRendered(std::string_view bytes);

  // Ends a line left open by a no-line-end record, flushes and closes the sink. Returns the first
  // failure since the sink was opened, or success.
  WriteStatus close();
  // The first failure since the sink was opened, or success.
  const WriteStatus& status() const;
  bool isOpen() const { return sink_ != nullptr; }

 private:
  void put(std::string_view text);
  void endLine();
  void startFreeFormLine();
  void putFreeFormString(std::string_view text);

  std::unique_ptr<ByteSink> sink_;
  WriteStatus closedStatus_;  // the last sink's status, kept after close
  std::string line_;          // the current line: blank-filled up to the last column written
  std::size_t column_ = 0;    // next column to write, 0-based
  bool lineOpen_ = false;     // a no-line-end record left the current line open
  bool leadingBlankPending_ = false;
  bool lineHoldsItem_ = false;  // a free-form item has been placed on the current line
};

}  // namespace kintrace
