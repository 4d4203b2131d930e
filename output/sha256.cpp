// SHA-256 of a text or of a file, through OpenSSL's digest interface.
#include "output/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

namespace kintrace {
namespace {

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Returns null both when the context cannot be allocated and when SHA-256 cannot be initialised,
// so callers have one check to make.
DigestContext startDigest() {
  DigestContext context(EVP_MD_CTX_new());
  if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) context.reset();
  return context;
}

// Ends the digest: the context takes no more data after this. SHA-256 yields 32 bytes, hence 64
// lowercase hex digits.
std::optional<std::string> finishDigest(EVP_MD_CTX* context) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1) return std::nullopt;
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace

// Any OpenSSL failure is thrown as bad_alloc, whereas digestOfFile reports its failures as an
// empty optional.
std::string sha256Hex(std::string_view bytes) {
  DigestContext context = startDigest();
  if (!context || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1) {
    throw std::bad_alloc();
  }
  std::optional<std::string> text = finishDigest(context.get());
  if (!text) throw std::bad_alloc();
  return *text;
}

std::optional<FileDigest> digestOfFile(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  // Closes the descriptor on each of the returns below.
  struct FileCloser {
    int descriptor;
    ~FileCloser() { ::close(descriptor); }
  } closer{descriptor};
  struct stat status {};
  // Checks the opened descriptor and not the path, so the file tested is the one read even if the
  // path is replaced meanwhile. Directories and devices are refused.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  DigestContext context = startDigest();
  if (!context) return std::nullopt;
  std::array<char, 1 << 16> buffer{};
  FileDigest digest;
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal arrived before any data was read, so nothing is lost by reading again.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
      return std::nullopt;
    }
    // Counts the bytes actually hashed instead of taking the size from fstat, so size and hash
    // describe the same content even if the file grows during the read.
    digest.size += static_cast<std::uintmax_t>(got);
  }
  std::optional<std::string> text = finishDigest(context.get());
  if (!text) return std::nullopt;
  digest.sha256 = std::move(*text);
  return digest;
}

}  // namespace kintrace
