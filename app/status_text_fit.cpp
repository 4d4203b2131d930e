#include "app/status_text_fit.h"

#include <optional>

namespace kintrace {
namespace {

bool startsCharacter(std::string_view text, std::size_t at) {
  return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The largest character boundary at or below `at`.
std::size_t boundaryBelow(std::string_view text, std::size_t at) {
  while (at > 0 && !startsCharacter(text, at)) --at;
  return at;
}

// The smallest character boundary at or above `at`.
std::size_t boundaryAbove(std::string_view text, std::size_t at) {
  while (at < text.size() && !startsCharacter(text, at)) ++at;
  return at;
}

std::string wordsThatFit(std::string_view text, int width, const TextWidth& widthOf) {
  std::string best(kElisionMark);
  for (std::size_t end = text.find(' '); end != std::string_view::npos;
       end = text.find(' ', end + 1)) {
    const std::string_view words = text.substr(0, text.find_last_not_of(' ', end) + 1);
    if (words.empty()) continue;
    const std::string candidate = std::string(words) + std::string(kElisionMark);
    if (widthOf(candidate) > width) break;
    best = candidate;
  }
  return best;
}

std::string startAndEndThatFit(std::string_view text, int width, const TextWidth& widthOf) {
  // Keep as many characters as fit, split evenly between the start and the end.
  std::string best(kElisionMark);
  std::size_t low = 0;
  std::size_t high = text.size();
  while (low < high) {
    const std::size_t kept = (low + high + 1) / 2;
    const std::size_t head = boundaryBelow(text, kept / 2);
    const std::size_t tail = boundaryAbove(text, text.size() - (kept - kept / 2));
    const std::string candidate =
        std::string(text.substr(0, head)) + std::string(kElisionMark) + std::string(text.substr(tail));
    if (widthOf(candidate) <= width) {
      best = candidate;
      low = kept;
    } else {
      high = kept - 1;
    }
  }
  return best;
}

// The text with its longest path (a word holding a '/') shortened around its middle so that the
// whole fits, the other words whole; nothing when there is no path or even its mark alone is too
// long.
std::optional<std::string> pathShortened(std::string_view text, int width, const TextWidth& widthOf) {
  std::size_t best = std::string_view::npos;
  std::size_t bestLength = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    if (word.find('/') != std::string_view::npos && word.size() > bestLength) {
      best = start;
      bestLength = word.size();
    }
    start = end + 1;
  }
  if (best == std::string_view::npos) return std::nullopt;
  const std::string before(text.substr(0, best));
  const std::string after(text.substr(best + bestLength));
  const std::string_view path = text.substr(best, bestLength);
  // The widest part of the rest that fits, measured with the rest around it.
  const TextWidth inContext = [&](std::string_view shortened) {
    return widthOf(before + std::string(shortened) + after);
  };
  if (inContext(kElisionMark) > width) return std::nullopt;
  return before + startAndEndThatFit(path, width, inContext) + after;
}

}  // namespace

std::string fitStatusText(std::string_view text, int width, const TextWidth& widthOf) {
  const std::size_t last = text.find_last_not_of(' ');
  const std::string_view trimmed =
      last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
  if (widthOf(trimmed) <= width) return std::string(trimmed);
  const std::size_t firstWord = trimmed.find_first_not_of(' ');
  if (trimmed.find(' ', firstWord) != std::string_view::npos) {
    if (std::optional<std::string> shortened = pathShortened(trimmed, width, widthOf)) {
      return *shortened;
    }
    return wordsThatFit(trimmed, width, widthOf);
  }
  return startAndEndThatFit(trimmed, width, widthOf);
}

}  // namespace kintrace
