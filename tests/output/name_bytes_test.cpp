// Names in the result files: bytes outside valid UTF-8 and control bytes become \xHH, text stays.
#include <gtest/gtest.h>

#include <string>

#include "output/name_bytes.h"

namespace kintrace {
namespace {

// The cases follow the UTF-8 definition (RFC 3629): the well-formed byte sequences and the usual
// ill-formed ones (overlong forms, surrogates, beyond U+10FFFF, cut sequences, lone bytes).
TEST(NameBytes, ValidUtf8SequencesAreTold) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t length;
  };
  const Case cases[] = {
      {"ASCII", "a", 1},
      {"e acute U+00E9", "\xC3\xA9", 2},
      {"U+0080, the first of two bytes", "\xC2\x80", 2},
      {"U+0800, the first of three", "\xE0\xA0\x80", 3},
      {"U+FFFD", "\xEF\xBF\xBD", 3},
      {"U+10000, the first of four", "\xF0\x90\x80\x80", 4},
      {"U+10FFFF, the last", "\xF4\x8F\xBF\xBF", 4},
      {"Latin-1 e acute alone", "\xE9t", 0},
      {"a continuation byte alone", "\x9B", 0},
      {"overlong NUL C0 80", "\xC0\x80", 0},
      {"overlong C1 BF", "\xC1\xBF", 0},
      {"overlong three bytes E0 9F BF", "\xE0\x9F\xBF", 0},
      {"surrogate U+D800", "\xED\xA0\x80", 0},
      {"overlong four bytes F0 8F BF BF", "\xF0\x8F\xBF\xBF", 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"F5 lead", "\xF5\x80\x80\x80", 0},
      {"cut by the end", "\xE2\x82", 0},
      {"cut by an ASCII byte", "\xC3x", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8SequenceLength(c.text, 0), c.length) << c.name;
  }
}

TEST(NameBytes, OnlyBytesThatAreNotTextAreEscaped) {
  struct Case {
    std::string name;
    std::string written;
  };
  const Case cases[] = {
      {"geneA", "geneA"},
      {"g\xC3\xA9ne\xE2\x82\xAC", "g\xC3\xA9ne\xE2\x82\xAC"},  // valid text kept byte for byte
      {"g\xE9ne", "g\\xE9ne"},
      {"bad\xC3", "bad\\xC3"},
      {"\xED\xA0\x80x", "\\xED\\xA0\\x80x"},
      {"a\tb\x1B\x7F", "a\\x09b\\x1B\\x7F"},
      {"\xC2\x9B", "\xC2\x9B"},  // U+009B is valid UTF-8: the files keep it
  };
  for (const Case& c : cases) EXPECT_EQ(nameBytesEscaped(c.name), c.written) << c.written;
  EXPECT_EQ(nameBytesEscaped("a\\b", "\\"), "a\\x5Cb");
}

}  // namespace
}  // namespace kintrace
