// Fuzzes the data-file reader: any bytes are read as a data file, header and every block, the way
// a run reads them. The reader must end with success or a message, never crash, overflow or
// allocate more than the input can justify (the run sets libFuzzer's memory limit).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/data_file_reader.h"
#include "engine/matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The header alone, as export and evaluate read it for the names.
  kintrace::DataFileReader headerReader;
  headerReader.openText(text, "fuzz.dat");
  kintrace::DataFileHeader header;
  (void)headerReader.readHeaderCounts(header);

  kintrace::DataFileReader reader;
  reader.openText(text, "fuzz.dat");
  kintrace::DataFileHeader runHeader;
  kintrace::Matrix priorLinks;
  if (!reader.readHeader(runHeader, priorLinks).ok()) return 0;
  // Each pass reads one block; the loop ends at the END line or at the first error.
  for (;;) {
    kintrace::DatasetBlock block;
    bool blockRead = false;
    if (!reader.readDatasetBlock(block, blockRead).ok() || !blockRead) break;
  }
  return 0;
}
