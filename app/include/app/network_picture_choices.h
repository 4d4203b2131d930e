#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kintrace {

// The picture never draws more links than this: beyond it a layout takes minutes and the drawing
// is too dense to read; the table still lists every link.
inline constexpr int kMostDrawnLinks = 500;

// The picture's first link count: about two links per gene, at most 50, never more than there are
// links to draw, and at least 1 when there is any.
int defaultShownLinks(int geneCount, int drawableLinks);

// How many links the picture draws when `requested` are asked for out of `drawableLinks`: no more
// than there are and no more than kMostDrawnLinks; never negative.
int drawnLinkCount(int requested, int drawableLinks);

// The path a save dialog's answer is written to: `path` as given when its file name already ends in
// one of `suffixes` (compared without regard to ASCII case, each with its dot, ".png"), otherwise
// `path` with `fallback` appended.
std::string pathWithSuffix(const std::string& path, const std::vector<std::string>& suffixes,
                           std::string_view fallback);

}  // namespace kintrace
