#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kintrace {

// The SHA-256 digest of `bytes` as 64 lowercase hexadecimal digits (OpenSSL's libcrypto).
std::string sha256Hex(std::string_view bytes);

// What a file holds, as a run record states it.
struct FileDigest {
  std::uintmax_t size = 0;  // bytes
  std::string sha256;       // 64 lowercase hex digits
};

// Reads the regular file at `path` (a link is followed) and returns its size and SHA-256; nothing
// when it is not a regular file or cannot be read to its end.
std::optional<FileDigest> digestOfFile(const std::filesystem::path& path);

}  // namespace kintrace
