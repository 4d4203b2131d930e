// Data files to and from Python: reading one, importing tables into one, writing one.
//
// Time courses cross to Python as a dict: "gene_names" and "input_names" (lists of str),
// "priors" (N x N array), "courses" (list of (origin, times, values N x m)) and "warnings".
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "array_conversion.h"
#include "bindings.h"
#include "embedding/data_file_contents.h"
#include "interchange/data_file_writer.h"
#include "interchange/labelled_matrix.h"
#include "interchange/time_course_import.h"
#include "status_error.h"

namespace kintrace::python {

namespace {

using namespace kintrace::interchange;

py::dict toDict(const ImportedTimeCourses& data) {
  py::list courses;
  for (const ImportedTimeCourse& course : data.courses) {
    courses.append(py::make_tuple(course.origin, toArray(course.times), toArray(course.values)));
  }
  py::dict result;
  result["gene_names"] = data.geneNames;
  result["input_names"] = data.inputNames;
  result["priors"] = toArray(data.priorLinks);
  result["courses"] = courses;
  result["warnings"] = data.warnings;
  return result;
}

// The data file at `path`, read with the engine's own reader: every check a run makes of the
// header and the blocks is made here too. A path that is not a regular file (a FIFO) is refused
// unopened (readDataFileContents), so that it cannot block the interpreter.
py::dict readDataFile(const std::string& path) {
  ImportedTimeCourses data;
  throwIfFailed(embedding::readDataFileContents(path, data));
  return toDict(data);
}

ConstantInput constantInputFor(const std::string& name) {
  if (name == "always") return ConstantInput::Always;
  if (name == "never") return ConstantInput::Never;
  if (name == "auto") return ConstantInput::WhenNoInputColumns;
  throw py::value_error("constant_input: expected auto, always or never, got " + name);
}

// The import of `tables` (see toTable) under the options of the import command; `prior`, when not
// None, is a table of prior links.
py::dict importTables(const py::list& tables, const std::string& timeColumn,
                      const std::vector<std::string>& inputs, const std::string& scale,
                      double floor, const std::string& constantInput, const py::object& prior,
                      const std::string& times, int rowsPerCourse) {
  TimeCourseImportOptions options;
  options.timeColumn = timeColumn;
  // The command line's --times and --rows-per-course.
  if (!times.empty()) {
    std::vector<double> parsed;
    throwIfFailed(parseTimeList(times, parsed));
    options.times = std::move(parsed);
  }
  options.rowsPerCourse = rowsPerCourse;
  options.inputColumns = inputs;
  if (scale != "linear" && scale != "log2") {
    throw py::value_error("scale: expected 'linear' or 'log2', got '" + scale + "'");
  }
  options.scale = scale == "log2" ? ValueScale::Log2 : ValueScale::Linear;
  options.linearFloor = floor;
  options.constantInput = constantInputFor(constantInput);
  std::vector<DelimitedTable> converted;
  for (const py::handle table : tables) converted.push_back(toTable(table.cast<py::tuple>()));
  ImportedTimeCourses data;
  throwIfFailed(importTimeCourses(converted, options, data));
  if (!prior.is_none()) {
    const DelimitedTable priorTable = toTable(prior.cast<py::tuple>());
    LabelledMatrix matrix;
    throwIfFailed(readLabelledMatrix(priorTable, matrix));
    throwIfFailed(applyPriorLinks(matrix, priorTable.sourceName, data));
  }
  return toDict(data);
}

// Writes the data file of the given time courses as the import command does (complete or not at
// all, read back before it is put in place).
void writeDataFile(const std::string& path, const std::vector<std::string>& geneNames,
                   const std::vector<std::string>& inputNames, const py::list& courses,
                   const FortranArray& priors) {
  ImportedTimeCourses data;
  data.geneNames = geneNames;
  data.inputNames = inputNames;
  const int variableCount = data.variableCount();
  data.priorLinks = toMatrix(priors, "priors", true);
  if (data.priorLinks.rows() != variableCount) {
    throw py::value_error("priors: expected " + std::to_string(variableCount) + " x " +
                          std::to_string(variableCount) + " values");
  }
  for (const py::handle item : courses) {
    const auto course = item.cast<py::tuple>();
    ImportedTimeCourse imported;
    imported.origin = course[0].cast<std::string>();
    imported.times = course[1].cast<std::vector<double>>();
    imported.values = toMatrix(course[2].cast<FortranArray>(), imported.origin, false);
    if (imported.values.rows() != variableCount ||
        imported.values.columns() != static_cast<int>(imported.times.size())) {
      throw py::value_error(imported.origin + ": expected " + std::to_string(variableCount) +
                            " rows of " + std::to_string(imported.times.size()) + " values");
    }
    data.courses.push_back(std::move(imported));
  }
  const WriteStatus written = writeMultipleDatasetFile(path, data);
  throwIfFailed(Status::fromWrite(written));
}

}  // namespace

void addDataFileBindings(py::module_& module) {
  module.def("read_data_file", &readDataFile, py::arg("path"));
  module.def("import_tables", &importTables, py::arg("tables"), py::arg("time_column"),
             py::arg("inputs"), py::arg("scale"), py::arg("floor"), py::arg("constant_input"),
             py::arg("prior"), py::arg("times") = std::string(), py::arg("rows_per_course") = 0);
  module.def("linear_floor_problem", &linearFloorProblem, py::arg("floor"));
  module.def("write_data_file", &writeDataFile, py::arg("path"), py::arg("gene_names"),
             py::arg("input_names"), py::arg("courses"), py::arg("priors"));
}

}  // namespace kintrace::python
