#pragma once
// Limits and helpers shared by every reader of a user's text file (the data file, the tables of
// `import`, network files): how long a line may be, how much is read into memory at once, how text
// from a file is quoted back in a message, and where a name may be cut.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kintrace {

// Longest line a reader accepts. A real line holds at most a few thousand numbers (2000 variables
// of at most 25 characters each come to 50 kB); a line longer than this is not text of ours (for
// example /dev/zero) and would otherwise be read without end.
inline constexpr std::size_t maxLineBytes = std::size_t{64} * 1024 * 1024;

// Largest input read into memory as a whole: a table, a network file, or a data file that is not a
// regular file (a pipe), whose size is only known once it has been read. A network of 2000
// variables takes 40 MB; tables and data files of that many variables stay well below this too.
inline constexpr std::size_t maxWholeInputBytes = std::size_t{256} * 1024 * 1024;

// Longest stretch of a file's text quoted back in a message; the rest is elided with "...".
inline constexpr std::size_t maxQuotedBytes = 40;

// `text` in double quotes for a message: every byte below 0x20, 0x7F and the C1 controls (a raw
// byte 0x80..0x9F outside a UTF-8 sequence, or the character U+0080..U+009F) written as \xHH (so a
// file cannot reach the terminal with escape sequences), cut after `limit` bytes of `text` (at a UTF-8
// character boundary) and marked "..." when cut.
std::string quotedForMessage(std::string_view text, std::size_t limit = maxQuotedBytes);
// The same without the quotes, for names shown in parentheses or after a word.
std::string shownForMessage(std::string_view text, std::size_t limit = maxQuotedBytes);

// `text` with every byte below 0x20, 0x7F and the C1 controls written as \xHH (as for
// quotedForMessage) and nothing else changed.
std::string controlCharactersEscaped(std::string_view text);

// The largest length <= `bytes` at which `text` can be cut without splitting a UTF-8 sequence:
// a cut never leaves a lead byte without the continuation bytes it announces. Bytes that are not
// valid UTF-8 count as single characters.
std::size_t utf8CutLength(std::string_view text, std::size_t bytes);

// Why `path` could not be opened for reading, from the errno of the failed open: "no such file",
// "too many levels of symbolic links", "permission denied", "it is a directory", or the system's
// text for anything else.
std::string openFailureReason(int error);

// Reads the whole file at `path` into `text`. Fails, with a message naming the file (and the line
// for a line too long), when it cannot be opened or read, when a line is longer than maxLineBytes
// or when the file is larger than maxWholeInputBytes. Reads no further than needed to tell.
[[nodiscard]] bool readWholeTextFile(const std::filesystem::path& path, std::string& text,
                                     std::string& message);

// readWholeTextFile for a file that must be a regular file (a result file, a network, a gold
// standard, a run record): the file is opened without blocking and refused, without a byte read,
// when it is a FIFO, device, socket or folder ("is a FIFO (named pipe), not a regular file").
// `absent`, when given, is set when there is no file at `path` (the message says so too).
[[nodiscard]] bool readRegularTextFile(const std::filesystem::path& path, std::string& text,
                                       std::string& message, bool* absent = nullptr);

// Why `path` cannot be opened as a regular file for reading (missing, unreadable, a FIFO, ...),
// as a message naming it; nothing when it can. Checked without blocking, before a reader that
// would take a pipe opens it.
std::optional<std::string> regularFileProblem(const std::filesystem::path& path);

// Why the open file `descriptor` is not a regular file ("a FIFO (named pipe)", "a folder", ...),
// or empty when it is one.
std::string nonRegularKind(int descriptor);

// Reads what is left of the open file `descriptor` (named `name` in messages) into `text`, with
// the limits of readWholeTextFile. Leaves the descriptor open.
[[nodiscard]] bool readWholeTextFrom(int descriptor, std::string_view name, std::string& text,
                                     std::string& message);

// The lines of `text` (LF or CR LF ends), without their ends; no empty last line.
std::vector<std::string_view> textLines(std::string_view text);

// The cells of one line of a tab-separated table: the text between tabs, empty cells included
// (a line without a tab is one cell).
std::vector<std::string_view> tabSeparatedCells(std::string_view line);

// Splits text into lines. A line ends at LF, CR LF or a CR on its own (files from old Mac
// programs); the last line needs no line end.
class TextLineSplitter {
 public:
  explicit TextLineSplitter(std::string_view text) : text_(text) {}
  // Gives the next line without its end; false when the text is used up.
  bool next(std::string_view& line);
  // 1-based number of the line last given.
  int lineNumber() const { return lineNumber_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  int lineNumber_ = 0;
};

}  // namespace kintrace
