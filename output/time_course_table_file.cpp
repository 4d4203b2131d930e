// GRN.timecourses.tsv: each link of the final network beside each time course's own value for it.
#include "output/time_course_table_file.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "atomic_file.h"
#include "output/file_formats.h"
#include "output/network_table_file.h"
#include "output/rows_in_order.h"
#include "output/text_record_writer.h"

namespace kintrace {

// The marker is trimmed of spaces and tabs at both ends before networkTableName makes it fit for a
// cell. For k = 2, "\theat " becomes "course 2: " followed by the cell form of "heat"; an empty or
// blank marker leaves just "course 2".
std::string timeCourseHeading(int k, std::string_view marker) {
  std::string heading = "course " + std::to_string(k);
  const std::size_t first = marker.find_first_not_of(" \t");
  if (first == std::string_view::npos) return heading;
  const std::size_t last = marker.find_last_not_of(" \t");
  return heading + ": " + networkTableName(marker.substr(first, last - first + 1));
}

WriteStatus writeTimeCourseTableFile(const std::filesystem::path& directory,
                                     const TimeCourseTable& table, int threads) {
  // A negative n counts as 0 here, since the cast would otherwise turn it into a huge size; the
  // test of table.n below still refuses it.
  const auto size = static_cast<std::size_t>(table.n < 0 ? 0 : table.n);
  bool consistent = table.n >= 0 && table.names.size() >= size &&
                    table.finalNetwork.size() >= size * size &&
                    table.support.size() >= size * size &&
                    table.courseHeadings.size() == table.courseNetworks.size();
  // The row loop indexes each course without a bounds check, so a short one has to be refused
  // before the file is begun.
  for (const std::span<const double> course : table.courseNetworks) {
    consistent = consistent && course.size() >= size * size;
  }
  if (!consistent) {
    return WriteStatus::failure("cannot write " + (directory / timeCourseSupportFileName).string() +
                                ": the networks, names and headings do not match in size");
  }
  return detail::writeFileAtomically(directory, timeCourseSupportFileName,
                                     [&](TextRecordWriter& out) {
    std::string line = "target\tsource\tweight";
    for (const std::string& heading : table.courseHeadings) line += '\t' + heading;
    line += "\tsupport";
    out.writeLine(line);
    // Every name as a cell, once: each appears in up to 2 n lines.
    std::vector<std::string> cells(size);
    for (std::size_t i = 0; i < size; ++i) cells[i] = networkTableName(table.names[i]);
    // One target's lines: its links in source order.
    writeRowsInOrder(
        size, threads,
        [&](std::size_t i, std::string& bytes) {
          // Local to the call, so no two rows share the buffer. The shortest form of a double
          // takes at most 24 characters, which is why the result's error code is not consulted.
          char number[64];
          const auto append = [&](double value) {
            const std::to_chars_result written =
                std::to_chars(number, number + sizeof number, value);
            bytes += '\t';
            bytes.append(number, written.ptr);
          };
          for (std::size_t j = 0; j < size; ++j) {
            // Column-major: the target is the row, the source the column. With size 3, target 1
            // and source 2 are at 1 + 2 * 3 = 7, in the final network, the courses and the support
            // alike.
            const std::size_t at = i + j * size;
            const double weight = table.finalNetwork[at];
            // The negated >= also drops a NaN weight, which a plain < would let through. A weight
            // of -0.5 passes a threshold of 0.5, as the bound is inclusive and the sign ignored.
            if (!table.allLinks && !(std::fabs(weight) >= table.linkThreshold)) continue;
            bytes += cells[i];
            bytes += '\t';
            bytes += cells[j];
            append(weight);
            for (const std::span<const double> course : table.courseNetworks) append(course[at]);
            bytes += '\t';
            const std::to_chars_result written =
                std::to_chars(number, number + sizeof number, table.support[at]);
            bytes.append(number, written.ptr);
            // Rendered lines carry their own line end, whereas the heading goes to writeLine
            // without one.
            bytes += "\r\n";
          }
        },
        [&](std::string_view bytes) { out.writeRendered(bytes); });
  });
}

}  // namespace kintrace
