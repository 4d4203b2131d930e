// Writing imported time courses in the multiple-dataset data file layout.
#include "interchange/data_file_writer.h"

#include <sstream>
#include <system_error>

#include "engine/data_file_reader.h"
#include "engine/names_table.h"
#include "interchange/number_cells.h"
#include "engine/text_input.h"
#include "output/whole_file.h"
#include "output/number_text.h"

namespace kintrace::interchange {

namespace {

// The data file's reader ends a gene name at a blank, tab, comma or slash unless it is quoted,
// and takes a name that starts with either quote for a quoted one. Such names are written in
// double quotes, with each double quote inside doubled.
std::string nameForFile(const std::string& name) {
  const bool startsWithQuote = !name.empty() && (name.front() == '"' || name.front() == '\'');
  if (!startsWithQuote && name.find_first_of(" \t,/\"") == std::string::npos) return name;
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

WriteStatus notReadBack(const std::filesystem::path& path, const std::string& why) {
  return WriteStatus::failure("the data file written for " +
                              controlCharactersEscaped(path.string()) +
                              " does not read back as written, so it is not kept: " + why);
}

std::vector<std::string> allNames(const ImportedTimeCourses& data) {
  std::vector<std::string> names = data.geneNames;
  names.insert(names.end(), data.inputNames.begin(), data.inputNames.end());
  return names;
}

// Reads the file at `written` with the program's own reader and compares what it gets with `data`:
// the counts, the stored names, every time and every value, bit for bit.
WriteStatus checkReadsBack(const std::filesystem::path& path, const std::filesystem::path& written,
                           const ImportedTimeCourses& data) {
  DataFileReader reader;
  DataFileHeader header;
  Matrix priorLinks;
  Status status = reader.open(written);
  if (status.ok()) status = reader.readHeader(header, priorLinks);
  if (!status.ok()) return notReadBack(path, status.message());
  const int geneCount = static_cast<int>(data.geneNames.size());
  const std::vector<std::string> shortNames = variableShortNames(data);
  if (header.geneCount != geneCount ||
      header.inputCount != static_cast<int>(data.inputNames.size()) ||
      header.declaredDatasetCount != static_cast<int>(data.courses.size())) {
    return notReadBack(path, "the header's counts differ");
  }
  for (int i = 0; i < geneCount; ++i) {
    if (header.names[static_cast<std::size_t>(i)] !=
        storedGeneName(shortNames[static_cast<std::size_t>(i)])) {
      return notReadBack(path, "gene " + std::to_string(i + 1) + " reads back as " +
                                   quotedForMessage(header.names[static_cast<std::size_t>(i)]) +
                                   ", not " +
                                   quotedForMessage(data.geneNames[static_cast<std::size_t>(i)]));
    }
  }
  // Each pass reads one block and compares it with its time course; the loop ends at END.
  for (std::size_t k = 0;; ++k) {
    DatasetBlock block;
    bool blockRead = false;
    if (Status read = reader.readDatasetBlock(block, blockRead); !read.ok()) {
      return notReadBack(path, read.message());
    }
    if (!blockRead) {
      if (k != data.courses.size()) return notReadBack(path, "a time course is missing");
      return WriteStatus::success();
    }
    const ImportedTimeCourse& course = data.courses[k];
    if (block.timePoints != course.times) {
      return notReadBack(path, "the times of dataset " + std::to_string(k + 1) + " differ");
    }
    const Matrix& values = course.values;
    for (int i = 1; i <= values.rows(); ++i) {
      for (int j = 1; j <= values.columns(); ++j) {
        if (block.rawRows(i, j) != values(i, j)) {
          return notReadBack(path, "dataset " + std::to_string(k + 1) + ", row " +
                                       std::to_string(i) + ", value " + std::to_string(j) +
                                       " differs");
        }
      }
    }
  }
}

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

std::string formatMultipleDatasetFile(const ImportedTimeCourses& data) {
  const int geneCount = static_cast<int>(data.geneNames.size());
  const int inputCount = static_cast<int>(data.inputNames.size());
  const int variableCount = data.variableCount();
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
  const std::vector<std::string> shortNames = variableShortNames(data);
  for (int g = 0; g < geneCount; ++g) {
    out << nameForFile(shortNames[static_cast<std::size_t>(g)]) << '\n';
  }
  out << "Prior links (" << variableCount - 1 << " rows of " << variableCount - 1
      << " values, 0 = link not fixed)\n";
  for (int i = 1; i < variableCount; ++i) {
    for (int j = 1; j < variableCount; ++j) {
      if (j > 1) out << ' ';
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
    for (std::size_t j = 0; j < course.times.size(); ++j) {
      out << (j > 0 ? " " : "") << seventeenDigitText(course.times[j]);
    }
    out << '\n'
        << "spare value (not used)\n"
        << "1.0\n"
        << "values: one row per gene in name order, then the input rows; log2 scale\n";
    for (int i = 1; i <= variableCount; ++i) writeRow(out, course.values, i);
  }
  out << "END\n";
  return out.str();
}

std::vector<std::string> variableShortNames(const ImportedTimeCourses& data) {
  return uniqueShortNames(allNames(data));
}

std::string formatNamesTableOf(const ImportedTimeCourses& data) {
  return formatNamesTable(allNames(data), variableShortNames(data),
                          static_cast<int>(data.geneNames.size()));
}

WriteStatus writeMultipleDatasetFile(const std::filesystem::path& path,
                                     const ImportedTimeCourses& data) {
  WriteStatus written = writeWholeFile(
      path, formatMultipleDatasetFile(data),
      [&](const std::filesystem::path& file) { return checkReadsBack(path, file, data); });
  if (!written.ok) return written;
  // The names table goes in after the data file: should it fail, the table of an earlier data
  // file is removed rather than left to label this one.
  const std::filesystem::path table = namesTablePathFor(path);
  written = writeWholeFile(table, formatNamesTableOf(data));
  if (!written.ok) {
    std::error_code ignored;
    std::filesystem::remove(table, ignored);
    return WriteStatus::failure(written.message + "; " + controlCharactersEscaped(path.string()) +
                                " was written without its names table, so runs on it name the "
                                "genes by their short forms");
  }
  return written;
}

}  // namespace kintrace::interchange
