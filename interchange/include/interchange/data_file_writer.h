#pragma once

#include <filesystem>
#include <string>

#include "interchange/time_course_import.h"
#include "output/write_status.h"

namespace kintrace::interchange {

// The text of a multiple-dataset data file holding `data`: the header counts (K0 = number of
// courses, G, M = all time points, P), the genes' short forms (variableShortNames; in double quotes, inner ones doubled, when
// they hold a blank, tab, comma, slash or double quote or start with either quote), the N - 1
// prior-link rows of N - 1 values, one block per time course (marker "Dataset k", gene count and
// point count, times, the spare value, the N rows of values) and the END line. Every row is on one
// line, LF line ends; every number is written with 17 significant digits so that it reads back as
// exactly the same double. Label lines never begin with "END".
std::string formatMultipleDatasetFile(const ImportedTimeCourses& data);

// The N short forms (genes, then input rows) under which the data file and GRN.dot keep the names
// of `data`: uniqueShortNames (engine/names_table.h).
std::vector<std::string> variableShortNames(const ImportedTimeCourses& data);

// The names table of `data` (formatNamesTable): every variable's kind, short form and full name.
std::string formatNamesTableOf(const ImportedTimeCourses& data);

// Writes formatMultipleDatasetFile(data) to `path`, under a temporary name first, reads that file
// back with the program's own data-file reader and renames it into place only when it reads back
// as `data` (counts, short names, times and values, exactly). A failure of either leaves no
// half-written file and any earlier file untouched. Then writes the names table beside it
// (namesTablePathFor(path)), all at once; when that fails the earlier table is removed, so that
// no table of another data file stays beside the new one.
[[nodiscard]] WriteStatus writeMultipleDatasetFile(const std::filesystem::path& path,
                                                   const ImportedTimeCourses& data);

}  // namespace kintrace::interchange
