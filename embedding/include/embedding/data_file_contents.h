#pragma once

#include <string>

#include "interchange/time_course_import.h"
#include "output/status.h"

namespace kintrace::embedding {

// Reads the whole data file at `path` with the engine's own reader (every check a run makes of
// the header and the blocks) into `data`: the names (genes, then the input rows: the full names of
// a names table beside the file when it has one, else the file's own without trailing blanks),
// the prior links, one course per dataset block (origin "<path>, dataset <k>", its times and its
// N x m values as the file holds them) and the reader's warnings. A path that is not a regular file
// (a FIFO) is refused unopened, so that it cannot block the caller.
[[nodiscard]] Status readDataFileContents(const std::string& path,
                                          interchange::ImportedTimeCourses& data);

// Why a binding must not start a run on the data file `path`: it is not a regular file (a FIFO,
// which the engine would open and wait on, a writer never coming, so that not even an interrupt
// could end the wait), or it is missing or unreadable; success when it is a regular file.
[[nodiscard]] Status checkRunDataFile(const std::string& path);

}  // namespace kintrace::embedding
