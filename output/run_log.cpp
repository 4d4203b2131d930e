#include "output/run_log.h"

#include <unistd.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "output/byte_sink.h"
#include "output/record_layout.h"
#include "output/rows_in_order.h"
#include "output/text_record_writer.h"

namespace kintrace {
namespace {

// Writes one free-form record made of a single string.
void writeTextRecord(TextRecordWriter& writer, std::string_view text) {
  // Free-form output puts a blank before the text and wraps it at the writer's line limit.
  const FreeFormValue value[] = {text};
  writer.writeFreeForm(value);
}

}  // namespace

RunLog::RunLog() : writer_(std::make_unique<TextRecordWriter>()) {}

// Destroying the writer closes a sink that is still open, but the resulting status is lost; call
// close to learn it.
RunLog::~RunLog() = default;

WriteStatus RunLog::open(const std::filesystem::path& path) {
  firstNonFiniteRecord_ = nullptr;
  // unlink removes a link itself, not its target; it cannot remove a folder, which then makes the
  // exclusive creation fail with a message naming the path.
  (void)::unlink(path.c_str());
  auto sink = std::make_unique<FileSink>(path, FileSink::Mode::createNew);
  // The status is copied here because the sink is moved into the writer next, leaving this pointer
  // null.
  WriteStatus opened = sink->status();
  // A sink that failed to open drops every record and keeps reporting its failure.
  writer_->open(std::move(sink));
  return opened;
}

void RunLog::openInMemory(std::string& bytes) {
  firstNonFiniteRecord_ = nullptr;
  writer_->openInMemory(bytes);
}

// Keeps the pointer, not a copy of the text, so `record` must outlive this log; the callers here
// pass string literals. The first label wins until the next open clears it.
void RunLog::noteNonFinite(std::span<const double> values, const char* record) {
  if (firstNonFiniteRecord_ != nullptr) return;
  for (double value : values) {
    // False for NaN and for both infinities.
    if (!std::isfinite(value)) {
      firstNonFiniteRecord_ = record;
      return;
    }
  }
}

// Calling this again without reopening returns the same final status.
WriteStatus RunLog::close() { return writer_->close(); }

// The reference may belong to the open sink, which close destroys, so copy the status if it is
// needed afterwards.
const WriteStatus& RunLog::status() const { return writer_->status(); }

// Every operation below is a no-op while the log is not open (the writer has no sink then).
//
// The literal texts are the log's own, byte for byte, for the scripts that read Kentrace.log:
// their spellings are deliberate and marked "(sic)" where they look like slips ("funciton", "The
// values of object funciton is", the capitals of "The Number of Experiments"), and so are their
// trailing blanks. Do not correct them.

void RunLog::logMatrixRow(std::span<const double> row) {
  noteNonFinite(row, "a row of transformed expression values");
  // One skipped column, then up to six numbers of width 12; the writer reuses the layout while
  // values remain. A row of 8 gives a line of six and a line of two, and an empty row gives an
  // empty line.
  static const RecordLayout layout{field::skip(), field::fixed(12, 6, 6)};
  writer_->writeLaidOut(layout, row);
}

void RunLog::logInverseSingularValue(double value) {
  noteNonFinite({&value, 1}, "an inverse singular value");
  static const RecordLayout layout{field::literal("inverse of the singular value"),
                                   field::fixed(20, 8)};
  const RecordValue values[] = {value};
  writer_->writeLaidOut(layout, values);
}

void RunLog::logExperimentCountWarning() {
  writeTextRecord(*writer_, "The Number of Experiments is not right!");  // capitals (sic)
}

void RunLog::logDatasetWeight(double weight) {
  noteNonFinite({&weight, 1}, "a dataset weight");
  static const RecordLayout layout{field::skip(), field::fixed(12, 6)};
  const RecordValue values[] = {weight};
  writer_->writeLaidOut(layout, values);
}

void RunLog::logSeparator() {
  // With the leading blank of free-form output the line is 36 columns wide.
  static const std::string asterisks(35, '*');
  writeTextRecord(*writer_, asterisks);
}

void RunLog::logInitialObjective(double objective) {
  noteNonFinite({&objective, 1}, "the initial objective");
  // "funciton" (sic), and the trailing blank.
  static const RecordLayout layout{field::literal("The initial value of object funciton is "),
                                   field::fixed(20, 10)};
  const RecordValue values[] = {objective};
  writer_->writeLaidOut(layout, values);
}

void RunLog::logIterationNumber(int iteration) {
  static const RecordLayout layout{field::literal("The Iteration number is "),
                                   field::integer(4)};
  // The integer field prints asterisks for a value held as a double, so the number must go in as
  // std::int32_t.
  const RecordValue values[] = {std::int32_t{iteration}};
  writer_->writeLaidOut(layout, values);
}

void RunLog::logSolverResult(int returnCode, double objective) {
  noteNonFinite({&objective, 1}, "a result of the linear programme solver");
  static const RecordLayout layout{field::literal("Return values of the LP solver "),
                                   field::integer(4), field::fixed(12, 6)};
  // Values are matched to the value fields by position, so this order must follow the layout; the
  // literal takes none.
  const RecordValue values[] = {std::int32_t{returnCode}, objective};
  writer_->writeLaidOut(layout, values);
}

void RunLog::logObjectivePair(double previous, double current) {
  const double objectives[] = {previous, current};
  noteNonFinite(objectives, "the objective of an iteration");
  // "values ... is" and "funciton" (sic).
  static const RecordLayout layout{field::literal("The values of object funciton is "),
                                   field::fixed(20, 10), field::fixed(20, 10)};
  const RecordValue values[] = {previous, current};
  writer_->writeLaidOut(layout, values);
}

void RunLog::logFinalNetworkHeading() {
  writeTextRecord(*writer_, "The final strength and influence of genes matrix");
}

void RunLog::logFinalNetworkRow(std::span<const double> row) {
  noteNonFinite(row, "a row of the final network");
  // No layout here: numbers follow one another until the next would pass the line limit, then a
  // new line starts. An empty row gives a line with a single blank.
  writer_->writeFreeForm(row);
}

void RunLog::logFinalNetworkRows(std::span<const double> matrix, int n, int threads) {
  const auto rows = static_cast<std::size_t>(n < 0 ? 0 : n);
  noteNonFinite(matrix.first(rows * rows), "a row of the final network");
  if (!writer_->isOpen()) return;
  writeRowsInOrder(
      rows, threads,
      [&](std::size_t i, std::string& bytes) {
        std::vector<double> row(rows);
        for (std::size_t j = 0; j < rows; ++j) row[j] = matrix[i + j * rows];
        TextRecordWriter line;
        line.openInMemory(bytes);
        line.writeFreeForm(row);
        (void)line.close();
      },
      [&](std::string_view bytes) { writer_->writeRendered(bytes); });
}

void RunLog::logNonZeroCount(std::int32_t count, float fraction) {
  static const RecordLayout layout{field::literal("The number of the non zero element "),
                                   field::integer(8), field::fixed(12, 6)};
  // Both the check and the record need a double; widening is exact and keeps NaN and infinity.
  const double widened = static_cast<double>(fraction);
  noteNonFinite({&widened, 1}, "the fraction of links");
  const RecordValue values[] = {count, widened};
  writer_->writeLaidOut(layout, values);
}

void RunLog::logConfidence(double meanVariance, double meanDeviation) {
  const double figures[] = {meanVariance, meanDeviation};
  noteNonFinite(figures, "the confidence evaluation");
  static const RecordLayout layout{field::literal("The Confidence Evaluation "),
                                   field::fixed(12, 6), field::fixed(12, 6)};
  const RecordValue values[] = {meanVariance, meanDeviation};
  writer_->writeLaidOut(layout, values);
}

void RunLog::logClosing() {
  // The trailing blank is the log's own.
  static const RecordLayout layout{
      field::literal("The computation is finished, please check the results file! ")};
  writer_->writeLaidOut(layout);
}

// The message is written whole, without padding, cutting or wrapping.
void RunLog::logRunStopped(std::string_view message) {
  static const RecordLayout layout{field::literal("The run stopped: "), field::fullText()};
  const RecordValue values[] = {message};
  writer_->writeLaidOut(layout, values);
}

void RunLog::logRunCancelled() {
  logRunStopped("cancelled; no result file in this folder was replaced");
}

}  // namespace kintrace
