#pragma once

// Replacing a result file all at once. Private to the output library.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "output/byte_sink.h"
#include "output/text_record_writer.h"
#include "output/write_status.h"

namespace kintrace::detail {

// Sixteen random lowercase hexadecimal digits, for names that must not clash with anything already
// in a folder.
std::string randomHexDigits();

// True when `name` has the form of this library's temporary file for `fileName`:
// "." fileName "." 16 lowercase hex digits ".tmp".
bool isTemporaryNameFor(std::string_view name, std::string_view fileName);

// Creates a new temporary file for `directory`/`fileName` in `directory`, named as
// isTemporaryNameFor says, exclusively (never through a link), and returns its sink with the name
// in `temporary`. The sink's status tells whether that worked; its messages name the target file.
std::unique_ptr<FileSink> createTemporaryFor(const std::filesystem::path& directory,
                                             std::string_view fileName,
                                             std::filesystem::path& temporary);

// Ends a temporary file's life: renames it onto `target` when `written` is a success and
// checkReplaceable passes for `target`, removes it otherwise or when the rename fails. Returns `written`, or the rename's failure naming `target`.
WriteStatus putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       const WriteStatus& written);

// Writes `directory`/`fileName` with `fill`: the records go to a new temporary file in
// `directory` (named as isTemporaryNameFor says, created exclusively, so never through a link),
// which is renamed onto `fileName` only when every byte has been written and the file
// closed. On any failure the temporary file is removed, an earlier file of that name is left as it
// was, and the returned failure names `directory`/`fileName` and the system's reason.
WriteStatus writeFileAtomically(const std::filesystem::path& directory, std::string_view fileName,
                                const std::function<void(TextRecordWriter&)>& fill);

}  // namespace kintrace::detail
