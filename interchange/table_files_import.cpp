/*
 * Turns an import request into time courses: it translates the request into import options, reads
 * the tables, and hands both to importTimeCourses. A prior matrix is optional and comes last,
 * because applyPriorLinks looks its names up among the variables the import has just set. The
 * first failure ends the work and is returned.
 */
#include "interchange/table_files_import.h"

#include <cmath>
#include <utility>

#include "interchange/delimited_table.h"
#include "interchange/labelled_matrix.h"

namespace kintrace::interchange {

Status importTableFiles(const TableImportRequest& request, const std::string& timesLabel,
                        ImportedTimeCourses& data) {
  // Refuses a negative or NaN floor whatever the scale; importTimeCourses checks a floor only for
  // linear values. Zero passes and stands for no floor.
  if (!(request.floor >= 0.0)) {
    return Status::badDataFile("the floor: " + linearFloorProblem(request.floor));
  }
  TimeCourseImportOptions options;
  options.timeColumn = request.timeColumn;
  options.inputColumns = request.inputColumns;
  options.scale = request.scale;
  options.linearFloor = request.floor;
  options.constantInput = request.constantInput;
  options.rowsPerCourse = request.rowsPerCourse;
  if (!request.times.empty()) {
    std::vector<double> times;
    if (Status status = parseTimeList(request.times, times); !status.ok()) {
      // The label tells the user which setting held the faulty times.
      return Status::badDataFile(timesLabel + ": " + status.message());
    }
    options.times = std::move(times);
  }
  std::vector<DelimitedTable> tables(request.tables.size());
  for (std::size_t t = 0; t < request.tables.size(); ++t) {
    if (Status status = readDelimitedTable(request.tables[t], tables[t]); !status.ok()) {
      return status;
    }
  }
  if (Status status = importTimeCourses(tables, options, data); !status.ok()) return status;
  if (request.prior.empty()) return Status::success();
  DelimitedTable priorTable;
  LabelledMatrix prior;
  if (Status status = readDelimitedTable(request.prior, priorTable); !status.ok()) return status;
  if (Status status = readLabelledMatrix(priorTable, prior); !status.ok()) return status;
  return applyPriorLinks(prior, request.prior, data);
}

}  // namespace kintrace::interchange
