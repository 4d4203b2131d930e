/*
 * Settles how many links a network picture shows at first and how many it may draw, and completes
 * a file path with a suffix, all from the arguments and fixed limits alone.
 */
#include "app/network_picture_choices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kintrace {
namespace {

constexpr int kMostShownAtFirst = 50;
constexpr int kShownPerGene = 2;

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (end.size() > text.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

// With 100 drawable links, 10 genes give 20 links and 40 genes give 50. No genes still give one
// link. The early return also keeps the clamp's upper bound from falling below its lower bound of
// 1, which would be undefined.
int defaultShownLinks(int geneCount, int drawableLinks) {
  if (drawableLinks <= 0) return 0;
  const int wanted = std::min(kMostShownAtFirst, kShownPerGene * std::max(geneCount, 0));
  return std::clamp(wanted, 1, drawableLinks);
}

int drawnLinkCount(int requested, int drawableLinks) {
  return std::max(0, std::min({requested, drawableLinks, kMostDrawnLinks}));
}

// The fallback is appended, not swapped in: with ".png" as fallback, "plot.txt" becomes
// "plot.txt.png".
std::string pathWithSuffix(const std::string& path, const std::vector<std::string>& suffixes,
                           std::string_view fallback) {
  const std::string name = std::filesystem::path(path).filename().string();
  for (const std::string& suffix : suffixes) {
    // A name that is nothing but the suffix (".png") is a hidden file's name, not a suffix.
    if (name.size() > suffix.size() && endsWithIgnoringCase(name, suffix)) return path;
  }
  return path + std::string(fallback);
}

}  // namespace kintrace
