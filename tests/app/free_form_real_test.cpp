/*
 * Checks which texts parseFreeFormReal takes as a number, and what textAfterNumber reports as left
 * over behind it. The parsing cases sit in a table that drives one parameterized test, so a new
 * rule needs only a new row. The leftover cases run in a loop inside a single test.
 */
#include "app/free_form_real.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kintrace {
namespace {

struct ParseCase {
  const char* name;
  std::string text;
  // Empty when the text must be refused, which keeps a refusal distinct from a value of 0.
  std::optional<double> expected;
};

class FreeFormRealTest : public ::testing::TestWithParam<ParseCase> {};

// A blank, comma or slash ends the number, so "0.5 abc" reads 0.5, while "0.5abc" is refused
// whole. A tab is no blank here: "\t1" is refused.
const ParseCase kParseCases[] = {
    {"Plain", "0.5", 0.5},
    {"LeadingBlanks", "   0.5", 0.5},
    {"PlusSign", "+2", 2.0},
    {"MinusSign", "-1", -1.0},
    {"NoPointIsReal", "3", 3.0},
    {"TrailingPoint", "5.", 5.0},
    {"LeadingPoint", ".5", 0.5},
    {"ExponentD", "1D-2", 0.01},
    {"ExponentLowerD", "1d2", 100.0},
    {"ExponentE", "2e-3", 0.002},
    {"ExponentPlus", "1.5E+3", 1500.0},
    {"CommaEndsTheNumber", "0.25, 7", 0.25},
    {"BlankEndsTheNumber", "0.5 abc", 0.5},
    {"SlashEndsTheNumber", "7/8", 7.0},
    {"TrailingBlanks", "0.3" + std::string(253, ' '), 0.3},
    {"LettersAfterNumber", "0.5abc", std::nullopt},
    {"Letters", "abc", std::nullopt},
    {"Empty", "", std::nullopt},
    {"OnlyBlanks", "     ", std::nullopt},
    {"LoneComma", ",", std::nullopt},
    {"SlashThenNumber", "/7", std::nullopt},
    {"SignWithoutDigits", "-", std::nullopt},
    {"LonePoint", ".", std::nullopt},
    {"ExponentWithoutDigits", "1e", std::nullopt},
    {"ExponentSignWithoutDigits", "1e+", std::nullopt},
    {"RepeatCount", "2*0.5", std::nullopt},
    {"TwoPoints", "1.2.3", std::nullopt},
    {"BeyondDoubleRange", "1e400", std::nullopt},
    {"HexDigits", "0x10", std::nullopt},
    {"Infinity", "inf", std::nullopt},
    {"Tab", "\t1", std::nullopt},
};

TEST_P(FreeFormRealTest, ReadsTheNumberBeforeTheFirstSeparator) {
  const ParseCase& c = GetParam();
  const std::optional<double> value = parseFreeFormReal(c.text);
  // Ends the case on a mismatch, so the dereference of value below needs only c.expected checked.
  ASSERT_EQ(value.has_value(), c.expected.has_value());
  if (c.expected) {
    EXPECT_EQ(*value, *c.expected);  // correctly rounded, so exactly the literal
  }
}

// GoogleTest needs these names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Texts, FreeFormRealTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TextAfterNumber, IsWhatTheNumberLeavesUnread) {
  // Outer blanks are dropped and inner ones kept; a comma or slash that ended the number stays in
  // the rest.
  const std::pair<std::string, std::string> cases[] = {
      {"0.5", ""},
      {"  0.5    ", ""},
      {"", ""},
      {"    ", ""},
      {"0.5 junk", "junk"},
      {"0.5   junk  more  ", "junk  more"},
      {"0.25, 7", ", 7"},
      {"0.25,", ","},
      {"1/2", "/2"},
      {"abc def", "def"},  // not a number at all: its own message says so
  };
  for (const auto& [text, rest] : cases) EXPECT_EQ(textAfterNumber(text), rest) << '"' << text << '"';
}

}  // namespace
}  // namespace kintrace
