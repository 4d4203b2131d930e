#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/delimited_table.h"
#include "output/status.h"
#include "interchange/labelled_matrix.h"
#include "engine/matrix.h"

namespace kintrace::interchange {

// The data file layout is meant for at most this many time courses (dataset blocks); Kintrace
// reads more, so more only draw a warning.
inline constexpr int maxTimeCourses = 6;
// ... and at most this many variables, genes and input rows together (the decomposition's size).
inline constexpr int maxVariables = 2000;

enum class ValueScale {
  Linear,  // expression levels or ratios: the importer writes their base-2 logarithms
  Log2     // already base-2 logarithms: written as they are
};

enum class ConstantInput {
  WhenNoInputColumns,  // add a constant input row only when no column is an input row
  Always,              // add it after the input columns
  Never
};

// How the tables are read. Every field has a usable default.
struct TimeCourseImportOptions {
  // Name of the column of sampling times, matched without regard to case. A table without such a
  // column takes its times from `times`.
  std::string timeColumn = "Time";
  // Sampling times for tables without a time column: one list, used for every time course.
  std::optional<std::vector<double>> times;
  // Columns that become input rows (after the genes, in this order). Their values are written as
  // they stand, whatever `scale` says: inputs are usually on/off indicators or doses, and the
  // program raises 2 to every value of the file, so 0 and 1 mean 1 and 2.
  std::vector<std::string> inputColumns;
  ValueScale scale = ValueScale::Linear;
  // Under the linear scale: when positive, gene values from 0 up to this floor are raised to it
  // before the log2 is taken (a measured 0 has no logarithm); each table's count of raised values
  // is reported as a warning. Negative values stay errors: they mean the scale is wrong. A floor
  // outside the range of linearFloorProblem is refused before any table is read.
  double linearFloor = 0.0;
  // A constant input row is written as 0 at every point (2^0 = 1 for the program, a constant
  // term). Without any input row the program treats the last gene unlike the others (the prior
  // links leave out the last variable), so by default one is added when no column is an input.
  ConstantInput constantInput = ConstantInput::WhenNoInputColumns;
  // When positive, each run of rows (between blank lines) is cut into time courses of this many
  // rows. Otherwise, with `times` given, into courses of times->size() rows; else each run of
  // rows is one time course.
  int rowsPerCourse = 0;
};

// Why `floor` cannot be the floor of a linear import, or empty when it can: a floor becomes a
// log2 level of the data file, so it must lie from 2^minLog2Level to 2^maxLog2Level. The text is
// "expected a number from 2^-1022 (2.2e-308) to 2^30 (1073741824), found 0", to follow a label.
std::string linearFloorProblem(double floor);

// Name given to the constant input row in labels and messages.
inline constexpr std::string_view constantInputName = "constant";

// One time course as it will be written: `values` is N x m, variable i (genes then inputs) at
// sampling time j, already on the log2 scale of the data file.
struct ImportedTimeCourse {
  std::string origin;  // "<table>, lines a-b", for the block's label line
  std::vector<double> times;
  Matrix values;
};

// Everything a multiple-dataset data file holds.
struct ImportedTimeCourses {
  std::vector<std::string> geneNames;   // G names, the column order of the first table
  std::vector<std::string> inputNames;  // P names of the input rows
  std::vector<ImportedTimeCourse> courses;
  Matrix priorLinks;                    // N x N, all 0.0 unless a prior table was applied
  std::vector<std::string> warnings;    // things the user should know that are not errors

  int variableCount() const {
    return static_cast<int>(geneNames.size() + inputNames.size());
  }
};

// Parses a list of sampling times: "start:step:stop" (start, start + step, ... up to stop, each
// computed as start + i * step) or numbers separated by commas or blanks. Fails when the text is
// neither, when the step is not positive, when a range would make more than a million points or
// when the times do not increase.
[[nodiscard]] Status parseTimeList(std::string_view text, std::vector<double>& times);

// Turns `tables` (one or more time courses each) into `data`, checking everything the data file
// needs: the same genes (by name, in any column order) in every table, a number in every cell,
// strictly increasing times, at least 2 time points per course, positive values where log2 is
// taken, values (after log2) of at most maxLog2Level, at most maxVariables variables, and a name
// of its own for every variable (names may be of any length: the data file keeps unique short
// forms and the names table the names themselves, see engine/names_table.h). Fails with a
// message naming the table, line and column. `data.priorLinks` is set to zeros.
[[nodiscard]] Status importTimeCourses(const std::vector<DelimitedTable>& tables,
                                                  const TimeCourseImportOptions& options,
                                                  ImportedTimeCourses& data);

// Copies the entries of `prior` (named after genes or input rows of `data`, any subset, in any
// order) into data.priorLinks. Fails on a name that is not a variable of `data`, and on a non-zero
// entry in the row or column of the last variable, which the data file has no place for.
[[nodiscard]] Status applyPriorLinks(const LabelledMatrix& prior,
                                                std::string_view sourceName,
                                                ImportedTimeCourses& data);

}  // namespace kintrace::interchange
