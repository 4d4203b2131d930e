// The import subcommand: writes a multiple-dataset data file from tables of time courses.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/names_table.h"
#include "interchange/data_file_writer.h"
#include "interchange/table_files_import.h"
#include "interchange/time_course_import.h"
#include "output/replace_target.h"

namespace kintrace::cli {

namespace {

using namespace kintrace::interchange;

// Builds one multiple-dataset data file, plus a table of full names, from tables of time courses.
// addImportCommand binds the options to a shared ImportOptions, and its runner passes them to
// runImport after parsing. That function translates them into a TableImportRequest, lets
// importTableFiles read everything into memory, checks the output paths against the inputs and
// only then writes. Bad options or tables therefore end the command before the output is touched.
struct ImportOptions {
  std::vector<std::string> tables;
  std::string output;
  std::string timeColumn = "Time";
  std::string times;
  std::vector<std::string> inputs;
  std::string scale = "linear";
  // Meaningful together with floorGiven: zero with the flag unset means no floor was asked for,
  // while a zero typed by the user is examined like any other value.
  double floor = 0.0;
  bool floorGiven = false;
  bool constantInput = false;    // add the constant input row even with input columns
  bool noConstantInput = false;  // never add it
  // Zero means not given; the parser accepts positive numbers only.
  int rowsPerCourse = 0;
  std::string prior;
};

int fail(const std::string& message, int status) {
  std::cerr << "kintrace-cli: " << message << '\n';
  return status;
}

// Returns exitBadInput for anything refused up to the check of the output paths, and exitFailure
// when the writing itself fails.
int runImport(const ImportOptions& options) {
  // The default of 0 is below the range allowed for a floor, so checking without this condition
  // could refuse an import that never asked for one.
  if (options.floorGiven) {
    if (const std::string problem = linearFloorProblem(options.floor); !problem.empty()) {
      return fail("--floor: " + problem, exitBadInput);
    }
  }
  TableImportRequest request;
  request.tables = options.tables;
  request.timeColumn = options.timeColumn;
  request.times = options.times;
  request.inputColumns = options.inputs;
  request.scale = options.scale == "log2" ? ValueScale::Log2 : ValueScale::Linear;
  request.floor = options.floor;
  request.rowsPerCourse = options.rowsPerCourse;
  request.prior = options.prior;
  // With neither flag the request keeps its own default, which adds the row when there are no
  // input columns. The parser refuses both flags together, so the order of these two lines does
  // not matter.
  if (options.constantInput) request.constantInput = ConstantInput::Always;
  if (options.noConstantInput) request.constantInput = ConstantInput::Never;
  ImportedTimeCourses data;
  if (auto status = importTableFiles(request, "--times", data); !status.ok()) {
    return fail(status.message(), exitBadInput);
  }
  for (const std::string& warning : data.warnings) std::cerr << "warning: " << warning << '\n';
  // Collects the files that were read, so that the output paths can be checked against them before
  // writing.
  std::vector<std::filesystem::path> inputs(options.tables.begin(), options.tables.end());
  // An unset prior is left out, as an empty path names no file to compare with.
  if (!options.prior.empty()) inputs.emplace_back(options.prior);
  // The writer produces two files, and the second path is derived from the first. Both are
  // checked, since the user named only one and may not expect the other.
  const std::filesystem::path outputs[] = {options.output, namesTablePathFor(options.output)};
  if (auto status = checkOutputTargets(outputs, inputs); !status.ok) {
    return fail(status.message, exitBadInput);
  }
  if (auto status = writeMultipleDatasetFile(options.output, data); !status.ok) {
    return fail(status.message, exitFailure);
  }

  // Sums over the courses, so a sampling time shared by several courses counts once for each:
  // three courses of 11 times give 33 points.
  std::size_t points = 0;
  for (const auto& course : data.courses) points += course.times.size();
  std::cout << "Wrote " << options.output << ": " << data.geneNames.size() << " genes, "
            << data.inputNames.size() << " input rows, " << data.courses.size()
            << " time courses, " << points << " time points\n"
            << "Wrote " << namesTablePathFor(options.output).string()
            << ": the full names of the genes and input rows\n";
  return exitSuccess;
}

}  // namespace

// The parser writes into the shared struct after this function returns, and the returned runner
// holds a reference to it. Defaults shown in the help are those of ImportOptions.
CommandRunner addImportCommand(CLI::App& app) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* command = app.add_subcommand(
      "import", "Write a multiple-dataset data file from tab- or comma-separated time courses");
  command->footer(
      "Each table has a header row of names and one row per time point; blank lines (or "
      "--rows-per-course) separate several time courses in one table. Values are taken as linear "
      "expression levels and written as their base-2 logarithms unless --scale log2 says they "
      "already are. Input columns are written as they stand. Without input columns a constant "
      "input row (0, that is 2^0 = 1) is added so that every gene is treated alike; "
      "--no-constant-input leaves it out.");
  command->add_option("TABLE", options->tables, "Tables of time courses, one or more")->required();
  command->add_option("-o,--output", options->output, "The data file to write")->required();
  command->add_option("--time-column", options->timeColumn,
                      "Name of the column of sampling times (any case)")
      ->capture_default_str();
  command->add_option("--times", options->times,
                      "Sampling times for tables without a time column: start:step:stop "
                      "(e.g. 0:50:1000) or a list (e.g. 0,10,30,60)");
  // The comma splits one argument into several names, so "A,B" gives two input columns in that
  // order.
  command->add_option("--inputs", options->inputs,
                      "Columns that are input rows (written after the genes, in this order)")
      ->delimiter(',');
  command->add_option("--scale", options->scale,
                      "linear: the importer writes log2 of each value; log2: values already are")
      ->check(CLI::IsMember({"linear", "log2"}))
      ->capture_default_str();
  // The callback runs when a value is supplied and records that fact, which the number alone
  // cannot show. It holds its own reference to the options, so they live as long as the parser may
  // call it.
  command->add_option("--floor", options->floor,
                      "Linear scale: raise values from 0 up to this (e.g. 5e-8) to it before "
                      "taking log2, so that measured zeros have a logarithm (from 2^-1022 to "
                      "2^30)")
      ->each([options](const std::string&) { options->floorGiven = true; });
  // The option is kept in a variable so that the next flag can name it as its opposite; giving
  // both is then a parsing error.
  CLI::Option* constant = command->add_flag(
      "--constant-input", options->constantInput,
      "Add a constant input row even when there are input columns (by default it is added only "
      "when there are none)");
  command->add_flag("--no-constant-input", options->noConstantInput,
                    "Add no constant input row (without input columns: P = 0)")
      ->excludes(constant);
  // With 4 rows per course, a run of 12 rows becomes three time courses.
  command->add_option("--rows-per-course", options->rowsPerCourse,
                      "Cut each run of rows into time courses of this many rows")
      ->check(CLI::PositiveNumber);
  // Left empty when not given, and runImport then passes no prior file to the output check.
  command->add_option("--prior", options->prior,
                      "Table of prior links: gene names as header, rows = target, columns = "
                      "regulator; non-zero entries fix a link (default: none fixed)");
  return [options] { return runImport(*options); };
}

}  // namespace kintrace::cli
