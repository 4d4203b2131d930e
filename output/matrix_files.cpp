#include "output/matrix_files.h"

#include <cmath>
#include <string>

#include "atomic_file.h"
#include "output/record_layout.h"
#include "output/rows_in_order.h"
#include "output/text_record_writer.h"

namespace kintrace {
namespace {

// One matrix element: a ten-column six-decimal field that leaves the line open.
const RecordLayout& elementLayout() {
  static const RecordLayout layout{field::fixed(10, 6), field::noLineEnd()};
  return layout;
}

// Ends the line that the element records left open.
const RecordLayout& rowEndLayout() {
  static const RecordLayout layout{field::stopIfNoValues()};
  return layout;
}

// Checks that `values` holds `count` matrices of n x n; otherwise a failure naming the file.
WriteStatus checkSize(const std::filesystem::path& directory, const char* fileName,
                      std::size_t available, int count, int n) {
  if (n < 0 || count < 0) {
    return WriteStatus::failure("cannot write " + (directory / fileName).string() +
                                ": negative matrix size");
  }
  const auto needed = static_cast<std::size_t>(count) * static_cast<std::size_t>(n) *
                      static_cast<std::size_t>(n);
  if (available < needed) {
    return WriteStatus::failure("cannot write " + (directory / fileName).string() + ": " +
                                std::to_string(available) + " values given, " +
                                std::to_string(needed) + " needed");
  }
  return WriteStatus::success();
}

// Writes the n lines of an n x n column-major block to `out`, line i holding row i as
// [fixed (10, 6), no-line-end mark] records ended by a [stop-if-no-values mark] record; `shown`
// gives the value written for an element. The lines are rendered on `threads` threads, each by
// a writer of its own with the same records, and written in order.
template <typename Shown>
void writeMatrixLines(TextRecordWriter& out, std::span<const double> block, std::size_t rows,
                      int threads, Shown shown) {
  writeRowsInOrder(
      rows, threads,
      [&](std::size_t i, std::string& bytes) {
        TextRecordWriter line;
        line.openInMemory(bytes);
        for (std::size_t j = 0; j < rows; ++j) {
          const RecordValue element[] = {shown(block[i + j * rows])};
          line.writeLaidOut(elementLayout(), element);
        }
        line.writeLaidOut(rowEndLayout());
        (void)line.close();
      },
      [&](std::string_view bytes) { out.writeRendered(bytes); });
}

}  // namespace

WriteStatus writeNetworkMatrixFile(const std::filesystem::path& directory,
                                   std::span<const double> matrix, int n, int threads) {
  if (auto size = checkSize(directory, networkMatrixFileName, matrix.size(), 1, n); !size.ok) {
    return size;
  }
  const auto rows = static_cast<std::size_t>(n);
  return detail::writeFileAtomically(directory, networkMatrixFileName, [&](TextRecordWriter& out) {
    writeMatrixLines(out, matrix, rows, threads, [](double v) { return v; });
  });
}

WriteStatus writeCoexpressionFile(const std::filesystem::path& directory,
                                  std::span<const double> blocks, int k, int n, double threshold,
                                  int threads) {
  if (auto size = checkSize(directory, coexpressionFileName, blocks.size(), k, n); !size.ok) {
    return size;
  }
  // Two blanks after "is" (sic): CC.dat's own header.
  static const RecordLayout headerLayout{field::literal("The Dataset number is  "),
                                         field::integer(3, 3)};
  // "\t\t" and 31 blanks: written as one free-form string, after the line's leading blank.
  static const std::string separator = "\t\t" + std::string(31, ' ');
  const auto rows = static_cast<std::size_t>(n);
  const auto blockSize = rows * rows;
  return detail::writeFileAtomically(directory, coexpressionFileName, [&](TextRecordWriter& out) {
    for (int d = 1; d <= k; ++d) {
      const RecordValue number[] = {std::int32_t{d}};
      out.writeLaidOut(headerLayout, number);
      const auto block = blocks.subspan(static_cast<std::size_t>(d - 1) * blockSize, blockSize);
      // Strict test: a magnitude equal to the threshold, and NaN, are written as zero (the
      // single-precision zero, widened).
      writeMatrixLines(out, block, rows, threads, [threshold](double v) {
        return std::fabs(v) > threshold ? v : static_cast<double>(0.0F);
      });
      const FreeFormValue line[] = {std::string_view(separator)};
      out.writeFreeForm(line);
    }
  });
}

}  // namespace kintrace
