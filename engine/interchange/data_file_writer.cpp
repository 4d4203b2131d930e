// Writing imported time courses in the multiple-dataset data file layout.
#include "engine/interchange/data_file_writer.h"

#include <sstream>

#include "engine/interchange/number_cells.h"
#include "engine/interchange/whole_file_writer.h"

namespace kintrace::interchange {

namespace {

// The data file's reader ends a gene name at a blank, comma or slash unless it is quoted.
std::string nameForFile(const std::string& name) {
  // Only these four characters bring on the quotes: a name such as "abc 1" is written with quotes
  // around it, while "abc1" is written bare.
  if (name.find_first_of(" \t,/") != std::string::npos) return "\"" + name + "\"";
  return name;
}

// `row` counts from 1, as the matrix does. The number of values written is the matrix's own column
// count, and the blank goes before each value but the first, so a line has no trailing blank.
void writeRow(std::ostringstream& out, const Matrix& values, int row) {
  for (int j = 1; j <= values.columns(); ++j) {
    if (j > 1) out << ' ';
    out << seventeenDigitText(values(row, j));
  }
  out << '\n';
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

// Builds the whole text in memory and touches no file. The sections follow each other in the fixed
// order of the layout, and each count is written ahead of the rows it describes.
std::string formatMultipleDatasetFile(const ImportedTimeCourses& data) {
  const int geneCount = static_cast<int>(data.geneNames.size());
  const int inputCount = static_cast<int>(data.inputNames.size());
  const int variableCount = data.variableCount();
  // Summed over the datasets: courses of 5 and 7 time points give 12.
  long experimentTotal = 0;
  for (const auto& course : data.courses) experimentTotal += static_cast<long>(course.times.size());

  // Label lines start with a word other than "END" so that no reader mistakes them for the end.
  std::ostringstream out;
  out << "Time courses imported by kintrace-cli import\n"
      << data.courses.size() << '\n'
      << "Number of genes\n"
      << geneCount << '\n'
      << "Number of experiments (time points) over all datasets\n"
      << experimentTotal << '\n'
      << "Number of input rows per dataset"
      << (inputCount > 0 ? " (" + joined(data.inputNames) + ")" : std::string()) << '\n'
      << inputCount << '\n'
      << "Gene names\n";
  for (const std::string& name : data.geneNames) out << nameForFile(name) << '\n';
  // The last variable has neither a row nor a column here, in step with the loops below: 4
  // variables give 3 rows of 3 values.
  out << "Prior links (" << variableCount - 1 << " rows of " << variableCount - 1
      << " values, 0 = link not fixed)\n";
  for (int i = 1; i < variableCount; ++i) {
    for (int j = 1; j < variableCount; ++j) {
      if (j > 1) out << ' ';
      // An empty matrix means that no link is fixed. The block is still written at full size,
      // filled with zeros, so the announced row count holds.
      out << seventeenDigitText(data.priorLinks.empty() ? 0.0 : data.priorLinks(i, j));
    }
    out << '\n';
  }
  for (std::size_t k = 0; k < data.courses.size(); ++k) {
    const ImportedTimeCourse& course = data.courses[k];
    out << "Dataset " << k + 1 << '\n'
        << "Imported from " << course.origin << '\n'
        << "genes experiments\n"
        << geneCount << ' ' << course.times.size() << '\n'
        << "sampling times\n";
    // The times are a vector counted from 0, unlike the matrix rows and columns, which count from
    // 1.
    for (std::size_t j = 0; j < course.times.size(); ++j) {
      out << (j > 0 ? " " : "") << seventeenDigitText(course.times[j]);
    }
    out << '\n'
        << "spare value (not used)\n"
        << "1.0\n"
        << "values: one row per gene in name order, then the input rows; log2 scale\n";
    // `course.values` must have at least `variableCount` rows and one column per sampling time:
    // the header above announces `times.size()`, but writeRow goes by the matrix's columns, and
    // nothing here compares the two.
    for (int i = 1; i <= variableCount; ++i) writeRow(out, course.values, i);
  }
  out << "END\n";
  return out.str();
}

WriteStatus writeMultipleDatasetFile(const std::filesystem::path& path,
                                     const ImportedTimeCourses& data) {
  // The text is complete before writeWholeFile creates its temporary file and renames it onto
  // `path`, so a failed write leaves an earlier file at `path` as it was.
  return writeWholeFile(path, formatMultipleDatasetFile(data));
}

}  // namespace kintrace::interchange
