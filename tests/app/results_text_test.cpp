// The results window's small rules: numbers in a short form, names in natural order, the number
// of links the picture draws and the suffix a saved file gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/natural_order.h"
#include "app/network_picture_choices.h"
#include "app/short_number_text.h"

namespace kintrace {
namespace {

// The shortest text that reads back as the same double. 0.1 + 0.2 needs 17 digits because 0.3 is a
// different double, while negative zero loses its sign. 1.5e16 stays in plain digits although an
// exponent would be shorter; 1e20 takes one.
TEST(ShortNumberText, FewestDigitsThatReadBack) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},          {-0.0, "0"},       {0.000001, "1e-06"},     {0.3, "0.3"},
      {2.5, "2.5"},        {-0.25, "-0.25"},  {1e20, "1e+20"},         {100.0, "100"}, {2048.0, "2048"}, {123456789.0, "123456789"}, {1.5e16, "15000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},     {1.0 / 3.0, "0.3333333333333333"},
      {inf, "inf"},        {-inf, "-inf"},    {std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortNumberText(c.value), c.text) << c.text;
}

// Trailing zeros are kept to fill four digits, as in 2.580e-01, but zero is a bare 0. -12345 lies
// exactly halfway between two results and goes to the even digit, -1.234e+04.
TEST(FigureText, FourSignificantDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.007396, "7.396e-03"}, {1.0, "1.000e+00"}, {0.0, "0"},
      {-12345.0, "-1.234e+04"}, {0.25795, "2.580e-01"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(figureText(c.value), c.text) << c.text;
}

// Runs of equal value fall back on their zeros, so G02 precedes G2, while G007 precedes G8 because
// 7 < 8. The longest runs exceed 64 bits and still differ in their last digit, so converting them
// to a built-in number would not do.
TEST(NaturalOrder, DigitRunsByValueTheRestWithoutCase) {
  const struct {
    const char* a;
    const char* b;
  } ordered[] = {
      {"G2", "G10"},     {"G9", "G10"},        {"g2", "G10"},     {"G10", "g11"},
      {"G", "G1"},       {"G1", "G1a"},        {"G1a", "G2"},     {"abc", "ABD"},
      {"G2x3", "G2x10"}, {"G007", "G8"},       {"G02", "G2"},     {"", "a"},
      {"G99999999999999999999998", "G99999999999999999999999"},
      {"Input1", "Input2"},                    {"gene10b", "gene10c"},
  };
  for (const auto& c : ordered) {
    EXPECT_TRUE(naturalLess(c.a, c.b)) << c.a << " < " << c.b;
    EXPECT_FALSE(naturalLess(c.b, c.a)) << c.b << " < " << c.a;
  }
  // std::sort needs a strict order: a name must not come before itself.
  EXPECT_FALSE(naturalLess("G2", "G2"));

  // Plain byte order would give G1, G10, G100, G2, G20, g3.
  std::vector<std::string> names = {"G10", "G1", "G100", "g3", "G2", "G20"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
  EXPECT_EQ(names, (std::vector<std::string>{"G1", "G2", "g3", "G10", "G20", "G100"}));
}

TEST(NetworkPictureChoices, ShownAndDrawnLinkCounts) {
  const struct {
    int genes, drawable, shown;
  } defaults[] = {
      {10, 90, 20},   // twice the genes
      {100, 9900, 50}, {25, 600, 50},  // at most 50
      {10, 7, 7},     // no more than there are
      {3, 0, 0},      // nothing to draw
      {0, 4, 1},      // at least one when there is any
  };
  for (const auto& c : defaults) {
    EXPECT_EQ(defaultShownLinks(c.genes, c.drawable), c.shown) << c.genes << " " << c.drawable;
  }
  // The request is held between 0 and the smaller of the drawable count and kMostDrawnLinks. The
  // last row fails if that limit drops below 500.
  const struct {
    int requested, drawable, drawn;
  } drawn[] = {{1500, 9900, kMostDrawnLinks}, {1500, 300, 300}, {40, 300, 40},
               {-3, 300, 0}, {501, 501, kMostDrawnLinks}, {500, 501, 500}};
  for (const auto& c : drawn) {
    EXPECT_EQ(drawnLinkCount(c.requested, c.drawable), c.drawn) << c.requested << " " << c.drawable;
  }
}

// Only the end of the file name counts, in either case, and any listed suffix is kept, not just
// the default. A dot in a folder name is ignored, and .png alone is a name without a suffix, so it
// gets one.
TEST(NetworkPictureChoices, SuffixAddedUnlessPresent) {
  const std::vector<std::string> pictures = {".png", ".svg"};
  const struct {
    const char* path;
    const char* written;
  } cases[] = {
      {"/out/network", "/out/network.png"},
      {"/out/network.png", "/out/network.png"},
      {"/out/network.SVG", "/out/network.SVG"},
      {"/out/network.svg.bak", "/out/network.svg.bak.png"},
      {"/out/.png", "/out/.png.png"},
      {"/out.svg/network", "/out.svg/network.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(pathWithSuffix(c.path, pictures, ".png"), c.written) << c.path;
}

}  // namespace
}  // namespace kintrace
