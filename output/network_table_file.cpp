// GRN.tsv and GRN.deviation.tsv: an N x N matrix of the run in full precision, tab-separated.
#include "output/network_table_file.h"

#include <charconv>
#include <cstddef>
#include <system_error>

#include "atomic_file.h"
#include "output/name_bytes.h"
#include "output/rows_in_order.h"
#include "output/text_record_writer.h"

namespace kintrace {

// Only blanks at the end are dropped, so an all-blank name gives an empty cell. The backslash is
// escaped along with control bytes, so a literal \x in a name can't be mistaken for an escape:
// "a\b  " becomes "a\x5Cb".
std::string networkTableName(std::string_view name) {
  const std::size_t last = name.find_last_not_of(' ');
  name = last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
  return nameBytesEscaped(name, "\\");
}

namespace {

// Writes `directory`/`fileName` in the layout of GRN.tsv (see the header).
WriteStatus writeMatrixTable(const std::filesystem::path& directory, const char* fileName,
                             std::span<const std::string> names, std::span<const double> matrix,
                             int n, int threads) {
  // A negative n becomes 0 here because the cast would otherwise wrap to a huge size; the check
  // below still refuses it. Spans longer than needed pass, and their extra entries are ignored.
  const auto size = static_cast<std::size_t>(n < 0 ? 0 : n);
  if (n < 0 || names.size() < size || matrix.size() < size * size) {
    return WriteStatus::failure("cannot write " + (directory / fileName).string() +
                                ": the matrix and its names do not match in size");
  }
  return detail::writeFileAtomically(directory, fileName, [&](TextRecordWriter& out) {
    std::string line;
    // Each name is preceded by a tab, which leaves the corner cell above the row names empty.
    for (std::size_t j = 0; j < size; ++j) {
      line += '\t';
      line += networkTableName(names[j]);
    }
    out.writeLine(line);
    writeRowsInOrder(
        size, threads,
        [&](std::size_t i, std::string& bytes) {
          // Local to the call, so rows rendered on different threads share no buffer. The shortest
          // form of a double takes at most 24 characters, so the conversion always fits.
          char number[64];
          bytes = networkTableName(names[i]);
          for (std::size_t j = 0; j < size; ++j) {
            // Column-major: with n = 3, row 1 and column 2 read element 1 + 2 * 3 = 7.
            const std::to_chars_result written =
                std::to_chars(number, number + sizeof number, matrix[i + j * size]);
            bytes += '\t';
            bytes.append(number, written.ptr);
          }
          // writeRendered adds no line end of its own, unlike writeLine used for the heading.
          bytes += "\r\n";
        },
        [&](std::string_view bytes) { out.writeRendered(bytes); });
  });
}

}  // namespace

WriteStatus writeNetworkTableFile(const std::filesystem::path& directory,
                                  std::span<const std::string> names,
                                  std::span<const double> matrix, int n, int threads) {
  return writeMatrixTable(directory, networkTableFileName, names, matrix, n, threads);
}

WriteStatus writeLinkDeviationFile(const std::filesystem::path& directory,
                                   std::span<const std::string> names,
                                   std::span<const double> deviation, int n, int threads) {
  return writeMatrixTable(directory, linkDeviationFileName, names, deviation, n, threads);
}

WriteStatus writeLinkStabilityFile(const std::filesystem::path& directory,
                                   std::span<const std::string> names,
                                   std::span<const double> stability, int n, int threads) {
  return writeMatrixTable(directory, linkStabilityFileName, names, stability, n, threads);
}

}  // namespace kintrace
