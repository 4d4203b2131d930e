// Data files to and from R: reading one, importing tables into one, writing one.
//
// Time courses cross to R as a list: gene_names and input_names (character), priors (N x N),
// courses (a list of list(origin, times, values N x m)) and warnings (character).
#include <Rcpp.h>

#include <optional>
#include <string>
#include <vector>

#include "embedding/data_file_contents.h"
#include "engine_failure.h"
#include "interchange/data_file_writer.h"
#include "interchange/labelled_matrix.h"
#include "interchange/time_course_import.h"
#include "r_conversion.h"

namespace kintrace::r {

namespace {

using namespace kintrace::interchange;

Rcpp::List toList(const ImportedTimeCourses& data) {
  Rcpp::List courses;
  for (const ImportedTimeCourse& course : data.courses) {
    courses.push_back(Rcpp::List::create(Rcpp::Named("origin") = course.origin,
                                         Rcpp::Named("times") = course.times,
                                         Rcpp::Named("values") = toRMatrix(course.values)));
  }
  return Rcpp::List::create(Rcpp::Named("gene_names") = data.geneNames,
                            Rcpp::Named("input_names") = data.inputNames,
                            Rcpp::Named("priors") = toRMatrix(data.priorLinks),
                            Rcpp::Named("courses") = courses,
                            Rcpp::Named("warnings") = data.warnings);
}

ConstantInput constantInputFor(const std::string& name) {
  if (name == "always") return ConstantInput::Always;
  if (name == "never") return ConstantInput::Never;
  if (name == "auto") return ConstantInput::WhenNoInputColumns;
  Rcpp::stop("constant_input: expected auto, always or never, got " + name);
}

}  // namespace

}  // namespace kintrace::r

using namespace kintrace;
using namespace kintrace::r;
using namespace kintrace::interchange;

// The data file at `path`, read with the engine's own reader: every check a run makes of the
// header and the blocks is made here too.
// [[Rcpp::export(.kt_read_data_file)]]
SEXP kt_read_data_file(const std::string& path) {
  return reportingFailures([&]() -> SEXP {
    ImportedTimeCourses data;
    throwIfFailed(embedding::readDataFileContents(path, data));
    return toList(data);
  });
}

// The import of `tables` (see toTable) under the options of the import command; `prior`, when not
// NULL, is a table of prior links.
// [[Rcpp::export(.kt_import_tables)]]
SEXP kt_import_tables(const Rcpp::List& tables, const std::string& timeColumn,
                  const std::vector<std::string>& inputs, const std::string& scale, double floor,
                  const std::string& constantInput, SEXP prior) {
  TimeCourseImportOptions options;
  options.timeColumn = timeColumn;
  options.inputColumns = inputs;
  if (scale != "linear" && scale != "log2") {
    Rcpp::stop("scale: expected \"linear\" or \"log2\", got \"" + scale + "\"");
  }
  options.scale = scale == "log2" ? ValueScale::Log2 : ValueScale::Linear;
  options.linearFloor = floor;
  options.constantInput = constantInputFor(constantInput);
  std::vector<DelimitedTable> converted;
  for (R_xlen_t t = 0; t < tables.size(); ++t) {
    converted.push_back(toTable(Rcpp::List(VECTOR_ELT(tables, t))));
  }
  std::optional<DelimitedTable> priorTable;
  if (!Rf_isNull(prior)) priorTable = toTable(Rcpp::List(prior));
  return reportingFailures([&]() -> SEXP {
    ImportedTimeCourses data;
    throwIfFailed(importTimeCourses(converted, options, data));
    if (priorTable) {
      LabelledMatrix matrix;
      throwIfFailed(readLabelledMatrix(*priorTable, matrix));
      throwIfFailed(applyPriorLinks(matrix, priorTable->sourceName, data));
    }
    return toList(data);
  });
}

// Writes the data file of the given time courses as the import command does (complete or not at
// all, read back before it is put in place). `courses` is a list of list(origin, times, values)
// with `values` N x m.
// [[Rcpp::export(.kt_write_data_file)]]
SEXP kt_write_data_file(const std::string& path, const std::vector<std::string>& geneNames,
                   const std::vector<std::string>& inputNames, const Rcpp::List& courses,
                   const Rcpp::NumericMatrix& priors) {
  ImportedTimeCourses data;
  data.geneNames = geneNames;
  data.inputNames = inputNames;
  const int variableCount = data.variableCount();
  data.priorLinks = toMatrix(priors, "priors", true);
  if (data.priorLinks.rows() != variableCount) {
    Rcpp::stop("priors: expected " + std::to_string(variableCount) + " x " +
               std::to_string(variableCount) + " values");
  }
  for (R_xlen_t k = 0; k < courses.size(); ++k) {
    const Rcpp::List course(VECTOR_ELT(courses, k));
    ImportedTimeCourse imported;
    imported.origin = Rcpp::as<std::string>(course["origin"]);
    imported.times = Rcpp::as<std::vector<double>>(course["times"]);
    imported.values = toMatrix(Rcpp::NumericMatrix(course["values"]), imported.origin, false);
    if (imported.values.rows() != variableCount ||
        imported.values.columns() != static_cast<int>(imported.times.size())) {
      Rcpp::stop(imported.origin + ": expected " + std::to_string(variableCount) + " rows of " +
                 std::to_string(imported.times.size()) + " values");
    }
    data.courses.push_back(std::move(imported));
  }
  return reportingFailures([&]() -> SEXP {
    throwIfFailed(Status::fromWrite(writeMultipleDatasetFile(path, data)));
    return R_NilValue;
  });
}
