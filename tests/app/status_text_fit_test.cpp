#include "app/status_text_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace kintrace {
namespace {

// Every character (not byte) is 1 pixel wide, the mark too.
int characterCount(std::string_view text) {
  int count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

struct FitCase {
  const char* name;
  std::string text;
  int width;
  std::string expected;
};

const FitCase kCases[] = {
    {"fits", "All is well", 11, "All is well"},
    {"trailing blanks dropped", "ready   ", 5, "ready"},
    {"padded path fits once trimmed", "/a/b.dat" + std::string(252, ' '), 8, "/a/b.dat"},
    // "…/sub does not ex" is what a plain clip gives; whole words only.
    {"words cut between words", "The output folder /x/sub does not exist", 30,
     "The output folder /x/sub does\u2026"},
    // The path gives way first, the words around it stay whole.
    {"path inside a message", "Please check the output files in /tmp/out/run-1", 40,
     "Please check the output files in /tm\u2026n-1"},
    {"path last but too little room for it", "Files in /a/b", 9, "Files in\u2026"},
    {"word exactly at the edge", "one two three", 8, "one two\u2026"},
    {"first word too long", "unbelievable words", 6, "\u2026"},
    {"path keeps its ends", "/home/user/projects/data.dat", 15, "/home/u\u2026ata.dat"},
    {"odd width path", "abcdefghij", 6, "ab\u2026hij"},
    {"nothing fits", "abcdef", 0, "\u2026"},
    {"utf-8 never split", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 5,
     "\u00e9\u00e9\u2026\u00e9\u00e9"},
    {"empty", "", 0, ""},
};

TEST(FitStatusText, ShortensAtWordsOrAroundTheMiddleOfAPath) {
  for (const FitCase& c : kCases) {
    const std::string fitted = fitStatusText(c.text, c.width, characterCount);
    EXPECT_EQ(fitted, c.expected) << c.name;
    EXPECT_LE(characterCount(fitted), std::max(c.width, 1)) << c.name;
  }
}

}  // namespace
}  // namespace kintrace
