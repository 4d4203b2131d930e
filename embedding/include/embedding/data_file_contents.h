#pragma once

#include <string>

#include "interchange/time_course_import.h"
#include "output/status.h"

namespace kintrace::embedding {

// Reads the whole data file at `path` with the engine's own reader (every check a run makes of
// the header and the blocks) into `data`: the names without their trailing blanks (genes, then the
// input rows), the prior links, one course per dataset block (origin "<path>, dataset <k>", its
// times and its N x m values as the file holds them) and the reader's warnings. A path that is not
// a regular file (a FIFO) is refused unopened, so that it cannot block the caller.
[[nodiscard]] Status readDataFileContents(const std::string& path,
                                          interchange::ImportedTimeCourses& data);

}  // namespace kintrace::embedding
