#include "atomic_file.h"

#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "output/byte_sink.h"

namespace kintrace::detail {
namespace {

// Attempts at finding an unused temporary name; a clash is already unlikely with 64 random bits.
constexpr int kTemporaryNameAttempts = 16;

std::string temporaryName(std::string_view fileName, std::mt19937_64& random) {
  constexpr std::string_view hexDigits = "0123456789abcdef";
  std::string name = ".";
  name += fileName;
  name += '.';
  auto bits = random();
  for (int digit = 0; digit < 16; ++digit, bits >>= 4) name += hexDigits[bits & 0xF];
  name += ".tmp";
  return name;
}

}  // namespace

WriteStatus writeFileAtomically(const std::filesystem::path& directory, std::string_view fileName,
                                const std::function<void(TextRecordWriter&)>& fill) {
  const auto target = directory / fileName;
  std::mt19937_64 random(std::random_device{}());
  std::unique_ptr<FileSink> sink;
  std::filesystem::path temporary;
  // Each attempt tries one fresh name; it ends on a created file or a failure other than a clash.
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = directory / temporaryName(fileName, random);
    sink = std::make_unique<FileSink>(temporary, FileSink::Mode::createNew, target);
    if (sink->status().ok || sink->error() != std::errc::file_exists) break;
  }
  if (!sink->status().ok) return sink->status();

  TextRecordWriter writer;
  writer.open(std::move(sink));
  fill(writer);
  WriteStatus written = writer.close();
  std::error_code ignored;
  if (!written.ok) {
    std::filesystem::remove(temporary, ignored);
    return written;
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, target, renameError);
  if (renameError) {
    std::filesystem::remove(temporary, ignored);
    return WriteStatus::failure("cannot replace " + target.string() + ": " + renameError.message());
  }
  return written;
}

}  // namespace kintrace::detail
