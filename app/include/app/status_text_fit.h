#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kintrace {

// The mark put where a status text has been shortened.
inline constexpr std::string_view kElisionMark = "\u2026";

// Measures the width of a text (UTF-8) as it would be drawn, in pixels.
using TextWidth = std::function<int(std::string_view)>;

// `text` without its trailing blanks, shortened to fit `width` pixels as measured by `width_of`:
// a text that fits stays whole; in a text of several words that holds a path (a word with a '/'),
// the longest path keeps its start and its end around the mark and every other word stays whole,
// when that is enough; otherwise the text keeps its first words up to the last whole word that
// fits, followed by the mark (never a cut inside a word); a single word (a path) keeps its start
// and its end around the mark, so that the file name stays visible. Cuts fall
// between UTF-8 characters. When not even the mark fits, the mark alone is returned.
std::string fitStatusText(std::string_view text, int width, const TextWidth& widthOf);

}  // namespace kintrace
