#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interchange/time_course_import.h"

namespace kintrace {

// Whether `path` names a table of time courses rather than a data file: its extension is .csv or
// .tsv, in any case.
bool isTimeCourseTable(std::string_view path);

// The names of a comma-separated list, each trimmed of blanks, empty ones dropped
// ("G1, G2,," gives G1 and G2).
std::vector<std::string> splitColumnList(std::string_view text);

// What an import found, one line each: the totals ("10 genes, 1 input row, 5 time courses, 105
// time points"), then every time course ("Time course 1: <table's file name>, lines 2-22, 21 points, times 0 to 1000"),
// then every warning ("Warning: ...").
std::vector<std::string> importPreviewLines(const interchange::ImportedTimeCourses& data);

}  // namespace kintrace
