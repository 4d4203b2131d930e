#include "engine/text_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/scratch_folder.h"

namespace kintrace {
namespace {

TEST(TextInput, CutsNamesAtACharacterBoundary) {
  struct Case {
    const char* text;
    std::size_t bytes;
    std::size_t expected;
  };
  const Case cases[] = {
      {"abcdefghij", 9, 9},
      {"abc", 9, 3},
      {"abcdefgh\xC3\xA9", 9, 8},        // é (2 bytes) would be split
      {"abcdefg\xC3\xA9", 9, 9},         // é ends exactly at 9
      {"abcdef\xE2\x82\xAC", 8, 6},      // € (3 bytes) would be split
      {"abcde\xF0\x9F\x98\x80x", 8, 5},  // an emoji (4 bytes) would be split
      {"abcdefgh\x80\x80", 9, 9},        // stray continuation bytes count as single bytes
      {"abcdefgh\xC3x", 9, 9},           // a lead byte without its continuation: one byte
  };
  for (const Case& c : cases) EXPECT_EQ(utf8CutLength(c.text, c.bytes), c.expected) << c.text;
}

TEST(TextInput, QuotesTextWithControlCharactersEscapedAndCut) {
  EXPECT_EQ(quotedForMessage("abc"), "\"abc\"");
  EXPECT_EQ(quotedForMessage("a\x1B[2Jb\x07\t\x7F"), "\"a\\x1B[2Jb\\x07\\x09\\x7F\"");
  EXPECT_EQ(quotedForMessage(std::string("n\0l", 3)), "\"n\\x00l\"");
  EXPECT_EQ(quotedForMessage("abcdefgh\xC3\xA9z", 9), "\"abcdefgh...\"");
  EXPECT_EQ(shownForMessage(std::string(50, 'x')), std::string(40, 'x') + "...");
}

// C1 controls, which some terminals obey like ESC sequences, are escaped whether they come as a
// raw byte outside UTF-8 or as the characters U+0080..U+009F; other characters stay as they are.
TEST(TextInput, EscapesC1ControlsInEitherForm) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"a\x9B" "2Jb", "a\\x9B2Jb"},                          // raw CSI byte
      {"a\xC2\x9B" "2Jb", "a\\xC2\\x9B2Jb"},                // U+009B in UTF-8
      {"\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"},     // first and last C1 character
      {"x\x1B]0;t\x07", "x\\x1B]0;t\\x07"},                 // ESC and BEL
      {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},             // U+00A0 and e-acute kept
      {"\xE2\x80\x9B", "\xE2\x80\x9B"},                       // U+201B: 9B as a continuation
      {"\xE9t\xE9", "\xE9t\xE9"},                               // Latin-1 bytes above 0x9F kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controlCharactersEscaped(c.text), c.shown) << c.shown;
  }
  EXPECT_EQ(quotedForMessage("\x9B"), "\"\\x9B\"");
}

TEST(TextInput, SplitsLinesAtLfCrLfAndCr) {
  TextLineSplitter lines("a\r\nb\rc\n\nd");
  std::vector<std::string> seen;
  std::string_view line;
  while (lines.next(line)) seen.emplace_back(line);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_EQ(lines.lineNumber(), 5);
}

// Lines are counted across the reader's chunks of 64 KiB: a CR LF pair split by a chunk boundary
// ends one line, so the line too long here is line 4 (after "a" CR LF, a long line 2 CR, "c" LF).
TEST(TextInput, NamesTheLineThatIsTooLong) {
  const testing::ScratchFolder scratch;
  const std::filesystem::path path = scratch.path() / "long.txt";
  std::string text = "a\r\n" + std::string(65536 - 4, 'b') + "\r\nc\n";  // CR at 65535, LF at 65536
  ASSERT_EQ(text[65535], '\r');
  text += std::string(maxLineBytes + 1, 'x');
  std::ofstream(path, std::ios::binary) << text;
  std::string read;
  std::string message;
  EXPECT_FALSE(readWholeTextFile(path, read, message));
  EXPECT_NE(message.find(", line 4: the line is longer than 64 MiB"), std::string::npos) << message;
  text.resize(text.size() - 1);  // exactly the limit: read whole
  std::ofstream(path, std::ios::binary) << text;
  EXPECT_TRUE(readWholeTextFile(path, read, message)) << message;
  EXPECT_EQ(read.size(), text.size());
}

// The line and cell splitters of the tables (names table, run link tables, network reader).
TEST(TextSplitting, LinesEndAtLfOrCrLfAndCellsAtEveryTab) {
  using Parts = std::vector<std::string_view>;
  const struct {
    const char* text;
    Parts lines;
  } lineCases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},  // no empty last line
      {"a\r\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\n", {"a\rb"}},  // a CR alone ends no line
  };
  for (const auto& c : lineCases) EXPECT_EQ(textLines(c.text), c.lines) << c.text;
  const struct {
    const char* line;
    Parts cells;
  } cellCases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\tb", {"a", "b"}},
      {"\ta\t", {"", "a", ""}},
  };
  for (const auto& c : cellCases) EXPECT_EQ(tabSeparatedCells(c.line), c.cells) << c.line;
}

}  // namespace
}  // namespace kintrace
