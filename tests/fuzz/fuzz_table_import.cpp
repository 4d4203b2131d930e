// Fuzzes the table import: any bytes are parsed as a table and imported under options chosen by
// the input's first byte; a successful import is formatted as a data file and that text must read
// back with the program's own reader. The text after the first line also goes through the
// --times parser and the prior-link table reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_file_reader.h"
#include "engine/matrix.h"
#include "interchange/data_file_writer.h"
#include "interchange/delimited_table.h"
#include "interchange/labelled_matrix.h"
#include "interchange/time_course_import.h"

using namespace kintrace::interchange;

namespace {

// Reads `text` as a data file to its END line; aborts (a finding) when the reader refuses it.
void expectReadsBack(const std::string& text) {
  kintrace::DataFileReader reader;
  reader.openText(text, "imported.dat");
  kintrace::DataFileHeader header;
  kintrace::Matrix priorLinks;
  kintrace::Status status = reader.readHeader(header, priorLinks);
  // Each pass reads one block; the loop ends at the END line or at the first error.
  while (status.ok()) {
    kintrace::DatasetBlock block;
    bool blockRead = false;
    status = reader.readDatasetBlock(block, blockRead);
    if (!blockRead) break;
  }
  if (!status.ok()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned char flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<double> times;
  (void)parseTimeList(text.substr(0, text.find('\n')), times);

  DelimitedTable table;
  if (!parseDelimitedTable(text, "fuzz.tsv", table).ok()) return 0;
  LabelledMatrix prior;
  (void)readLabelledMatrix(table, prior);

  TimeCourseImportOptions options;
  options.scale = (flags & 1) != 0 ? ValueScale::Log2 : ValueScale::Linear;
  if ((flags & 2) != 0) options.linearFloor = 1e-8;
  if ((flags & 4) != 0) options.times = std::vector<double>{0.0, 1.0, 2.5};
  if ((flags & 8) != 0) options.rowsPerCourse = 2 + (flags >> 6);
  if ((flags & 16) != 0 && !table.header.empty()) options.inputColumns = {table.header.back()};
  if ((flags & 32) != 0) options.constantInput = ConstantInput::Never;
  ImportedTimeCourses imported;
  if (!importTimeCourses({table}, options, imported).ok()) return 0;
  if (!prior.names.empty()) (void)applyPriorLinks(prior, "fuzz.tsv", imported);
  expectReadsBack(formatMultipleDatasetFile(imported));
  return 0;
}
