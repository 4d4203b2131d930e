#pragma once

// Replacing a result file all at once. Private to the output library.

#include <filesystem>
#include <functional>
#include <string_view>

#include "output/text_record_writer.h"
#include "output/write_status.h"

namespace kintrace::detail {

// Writes `directory`/`fileName` with `fill`: the records go to a new temporary file in
// `directory`, which is renamed onto `fileName` only when every byte has been written and the file
// closed. On any failure the temporary file is removed, an earlier file of that name is left as it
// was, and the returned failure names `directory`/`fileName` and the system's reason.
WriteStatus writeFileAtomically(const std::filesystem::path& directory, std::string_view fileName,
                                const std::function<void(TextRecordWriter&)>& fill);

}  // namespace kintrace::detail
