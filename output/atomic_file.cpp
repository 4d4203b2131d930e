/*
 * Replaces a file by writing the new content to a temporary beside it and renaming that over the
 * target. A fresh hidden name is created first, the caller's function fills it through a record
 * writer, and the rename happens only after the writer has closed successfully. Failures after
 * creation that are reported as a status remove the temporary and leave the target as it was. A
 * matching predicate recognises such temporary names.
 */
#include "atomic_file.h"

#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "output/byte_sink.h"
#include "output/replace_target.h"

namespace kintrace::detail {
namespace {

// Attempts at finding an unused temporary name; a clash is already unlikely with 64 random bits.
constexpr int kTemporaryNameAttempts = 16;
constexpr std::string_view kHexDigits = "0123456789abcdef";
// Sixteen digits of four bits each use up one 64-bit draw.
constexpr std::size_t kRandomDigits = 16;
constexpr std::string_view kTemporarySuffix = ".tmp";

// For "a.txt" this gives ".a.txt.", sixteen hex digits, then ".tmp".
std::string temporaryName(std::string_view fileName) {
  std::string name = ".";
  name += fileName;
  name += '.';
  name += randomHexDigits();
  name += kTemporarySuffix;
  return name;
}

}  // namespace

std::string randomHexDigits() {
  std::mt19937_64 random(std::random_device{}());
  std::string digits;
  auto bits = random();
  // Emits the lowest four bits first, so a draw of 0x2F would start "f2" and continue with zeros.
  for (std::size_t digit = 0; digit < kRandomDigits; ++digit, bits >>= 4) {
    digits += kHexDigits[bits & 0xF];
  }
  return digits;
}

// Must stay in step with temporaryName. For "a.txt" the length is 1 + 5 + 1 + 16 + 4 = 27;
// checking it first keeps the indexing that follows in range.
bool isTemporaryNameFor(std::string_view name, std::string_view fileName) {
  const std::size_t length = 1 + fileName.size() + 1 + kRandomDigits + kTemporarySuffix.size();
  if (name.size() != length || name[0] != '.' || name.substr(1, fileName.size()) != fileName ||
      name[1 + fileName.size()] != '.' || !name.ends_with(kTemporarySuffix)) {
    return false;
  }
  // The digits start after both dots and the file name, at index 7 for "a.txt"; uppercase hex is
  // rejected.
  const std::string_view digits = name.substr(2 + fileName.size(), kRandomDigits);
  return digits.find_first_not_of(kHexDigits) == std::string_view::npos;
}

// On return temporary holds the last name tried. The sink can be a failed one, also after sixteen
// clashes, so callers must check its status.
std::unique_ptr<FileSink> createTemporaryFor(const std::filesystem::path& directory,
                                             std::string_view fileName,
                                             std::filesystem::path& temporary) {
  const auto target = directory / fileName;
  std::unique_ptr<FileSink> sink;
  // Each attempt tries one fresh name; it ends on a created file or a failure other than a clash.
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = directory / temporaryName(fileName);
    sink = std::make_unique<FileSink>(temporary, FileSink::Mode::createNew, target);
    if (sink->status().ok || sink->error() != std::errc::file_exists) break;
  }
  return sink;
}

// Consumes the temporary: it is either renamed or removed. Errors from the removal are ignored so
// that the first failure is the one returned.
WriteStatus putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       const WriteStatus& written) {
  std::error_code ignored;
  if (!written.ok) {
    std::filesystem::remove(temporary, ignored);
    return written;
  }
  // A FIFO, device or socket at the target stays: rename would swap it for a plain file.
  if (WriteStatus replaceable = checkReplaceable(target); !replaceable.ok) {
    std::filesystem::remove(temporary, ignored);
    return replaceable;
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, target, renameError);
  if (renameError) {
    std::filesystem::remove(temporary, ignored);
    return WriteStatus::failure("cannot replace " + target.string() + ": " + renameError.message());
  }
  return written;
}

WriteStatus writeFileAtomically(const std::filesystem::path& directory, std::string_view fileName,
                                const std::function<void(TextRecordWriter&)>& fill) {
  std::filesystem::path temporary;
  std::unique_ptr<FileSink> sink = createTemporaryFor(directory, fileName, temporary);
  // Returns before fill runs, so the caller's function is not invoked when no file could be
  // opened.
  if (!sink->status().ok) return sink->status();

  TextRecordWriter writer;
  writer.open(std::move(sink));
  fill(writer);
  // close() is evaluated as an argument, so the writer is closed and its final status known before
  // any rename.
  return putInPlace(temporary, directory / fileName, writer.close());
}

}  // namespace kintrace::detail
