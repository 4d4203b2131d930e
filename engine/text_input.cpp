// Limits and helpers shared by the readers of users' text files.
#include "engine/text_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kintrace {

namespace {

bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void appendHex(std::string& out, unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

std::size_t sequenceLength(unsigned char lead);
bool isContinuation(unsigned char byte);

// Length of the valid UTF-8 sequence at text[position], or 0 when the bytes there are not one.
std::size_t validSequenceAt(std::string_view text, std::size_t position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  if (lead < 0x80) return 1;
  const std::size_t length = sequenceLength(lead);
  if (length == 1 || position + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (!isContinuation(static_cast<unsigned char>(text[position + k]))) return 0;
  }
  return length;
}

// Writes `text` with the C0 controls, DEL and the C1 controls as \xHH: a C1 control either as
// the raw byte 0x80..0x9F that some terminals take for one (0x9B starts an escape sequence) or as
// the character U+0080..U+009F (C2 80..C2 9F in UTF-8, both bytes escaped). Every other byte,
// valid UTF-8 or not, is kept.
void appendEscaped(std::string& out, std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    const auto byte = static_cast<unsigned char>(text[position]);
    const std::size_t length = validSequenceAt(text, position);
    if (length == 0) {
      if (byte >= 0x80 && byte <= 0x9F) {
        appendHex(out, byte);
      } else {
        out += text[position];
      }
      ++position;
      continue;
    }
    const unsigned char second =
        length == 2 ? static_cast<unsigned char>(text[position + 1]) : static_cast<unsigned char>(0);
    if (length == 1 && isControlByte(byte)) {
      appendHex(out, byte);
    } else if (byte == 0xC2 && second >= 0x80 && second <= 0x9F) {
      appendHex(out, byte);
      appendHex(out, second);
    } else {
      out.append(text.substr(position, length));
    }
    position += length;
  }
}

// Bytes a UTF-8 lead byte announces for its whole sequence (1 for ASCII and for bytes that cannot
// lead a sequence).
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Position of the first `byte` in chunk[from, size), or `size` when there is none.
std::size_t findByte(const char* chunk, std::size_t size, std::size_t from, char byte) {
  const void* found = std::memchr(chunk + from, byte, size - from);
  return found == nullptr ? size
                          : static_cast<std::size_t>(static_cast<const char*>(found) - chunk);
}

// Chunk read at a time from a file.
constexpr std::size_t readChunkBytes = 64 * 1024;

// Why a file is not read whole: it passes maxWholeInputBytes.
std::string tooLargeMessage(std::string_view name) {
  return std::string(name) + ": the file is larger than " +
         std::to_string(maxWholeInputBytes / (1024 * 1024)) + " MiB, the largest read as a whole";
}

}  // namespace

std::string controlCharactersEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendEscaped(out, text);
  return out;
}

std::string shownForMessage(std::string_view text, std::size_t limit) {
  std::string out;
  const bool cut = text.size() > limit;
  appendEscaped(out, cut ? text.substr(0, utf8CutLength(text, limit)) : text);
  if (cut) out += "...";
  return out;
}

std::string quotedForMessage(std::string_view text, std::size_t limit) {
  return "\"" + shownForMessage(text, limit) + "\"";
}

std::size_t utf8CutLength(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text.size();
  // Each pass steps over one character; the loop ends at the last character that fits whole.
  std::size_t position = 0;
  while (position < bytes) {
    const auto lead = static_cast<unsigned char>(text[position]);
    std::size_t length = sequenceLength(lead);
    // A sequence cut short by the end of the text or by a byte that does not continue it counts
    // as one byte, like any other byte that is not valid UTF-8.
    for (std::size_t k = 1; k < length; ++k) {
      if (position + k >= text.size() ||
          !isContinuation(static_cast<unsigned char>(text[position + k]))) {
        length = 1;
        break;
      }
    }
    if (position + length > bytes) break;
    position += length;
  }
  return position;
}

std::string openFailureReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "no such file";
    case ELOOP:
      return "too many levels of symbolic links";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EISDIR:
      return "it is a directory";
    default:
      return std::strerror(error);
  }
}

bool readWholeTextFrom(int descriptor, std::string_view name, std::string& text,
                       std::string& message) {
  text.clear();
  int lineNumber = 1;
  std::size_t lineLength = 0;
  bool afterCr = false;
  char chunk[readChunkBytes];
  // Each pass appends one chunk and follows the line ends in it; the loop ends at the end of the
  // file, at a read error, or at the first limit passed.
  for (;;) {
    const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      message = "cannot read " + std::string(name) + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    // Each pass takes the stretch up to the next line end (found with memchr, which is much
    // faster than a look at every byte); it ends at the end of the chunk.
    const std::size_t size = static_cast<std::size_t>(got);
    std::size_t position = 0;
    std::size_t nextLf = findByte(chunk, size, 0, '\n');
    std::size_t nextCr = findByte(chunk, size, 0, '\r');
    for (;;) {
      const std::size_t end = std::min(nextLf, nextCr);
      lineLength += end - position;
      if (lineLength > maxLineBytes) {
        message = std::string(name) + ", line " + std::to_string(lineNumber) +
                  ": the line is longer than " + std::to_string(maxLineBytes / (1024 * 1024)) +
                  " MiB, the longest line read (is this a text file?)";
        return false;
      }
      if (end == size) {
        if (end > position) afterCr = false;
        break;
      }
      // The LF of a CR LF pair ends no further line.
      const bool lf = chunk[end] == '\n';
      if (!(lf && end == position && afterCr)) ++lineNumber;
      lineLength = 0;
      afterCr = !lf;
      position = end + 1;
      if (lf) {
        nextLf = findByte(chunk, size, position, '\n');
      } else {
        nextCr = findByte(chunk, size, position, '\r');
      }
    }
    if (text.size() + static_cast<std::size_t>(got) > maxWholeInputBytes) {
      message = tooLargeMessage(name);
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

bool readWholeTextFile(const std::filesystem::path& path, std::string& text, std::string& message) {
  text.clear();
  const std::string name = controlCharactersEscaped(path.string());
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    message = "cannot open " + name + ": " + openFailureReason(errno);
    return false;
  }
  struct stat status {};
  bool ok = false;
  if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    message = "cannot open " + name + ": " + openFailureReason(EISDIR);
  } else {
    ok = readWholeTextFrom(descriptor, name, text, message);
  }
  ::close(descriptor);
  return ok;
}

std::string nonRegularKind(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return std::string("unknown (") + std::strerror(errno) + ")";
  if (S_ISREG(status.st_mode)) return {};
  if (S_ISFIFO(status.st_mode)) return "a FIFO (named pipe)";
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return "not a plain file";
}

std::optional<std::string> regularFileProblem(const std::filesystem::path& path) {
  const std::string name = controlCharactersEscaped(path.string());
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return "cannot open " + name + ": " + openFailureReason(errno);
  const std::string kind = nonRegularKind(descriptor);
  ::close(descriptor);
  if (kind.empty()) return std::nullopt;
  return "cannot read " + name + ": it is " + kind + ", not a regular file";
}

bool readRegularTextFile(const std::filesystem::path& path, std::string& text,
                         std::string& message, bool* absent) {
  text.clear();
  if (absent != nullptr) *absent = false;
  const std::string name = controlCharactersEscaped(path.string());
  // O_NONBLOCK: the open of a FIFO returns at once instead of waiting for a writer.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    if (absent != nullptr && errno == ENOENT) *absent = true;
    message = "cannot open " + name + ": " + openFailureReason(errno);
    return false;
  }
  bool ok = false;
  struct stat status {};
  if (const std::string kind = nonRegularKind(descriptor); !kind.empty()) {
    message = "cannot read " + name + ": it is " + kind + ", not a regular file";
  } else if (::fstat(descriptor, &status) == 0 &&
             static_cast<std::uintmax_t>(status.st_size) > maxWholeInputBytes) {
    // Said from its size, without reading the first byte.
    message = tooLargeMessage(name);
  } else {
    (void)::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    ok = readWholeTextFrom(descriptor, name, text, message);
  }
  ::close(descriptor);
  return ok;
}

bool TextLineSplitter::next(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  const std::size_t end = text_.find_first_of("\r\n", position_);
  if (end == std::string_view::npos) {
    line = text_.substr(position_);
    position_ = text_.size();
  } else {
    line = text_.substr(position_, end - position_);
    position_ = end + 1;
    if (text_[end] == '\r' && position_ < text_.size() && text_[position_] == '\n') ++position_;
  }
  ++lineNumber_;
  return true;
}

std::vector<std::string_view> textLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> tabSeparatedCells(std::string_view line) {
  std::vector<std::string_view> cells;
  for (;;) {
    const std::size_t tab = line.find('\t');
    cells.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return cells;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace kintrace
