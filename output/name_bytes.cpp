// Names with the bytes that are not text written as \xHH.
#include "output/name_bytes.h"

namespace kintrace {

namespace {

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t position) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[position + k]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The range of the second byte depends on the lead: it rules out overlong forms (E0, F0),
  // surrogates (ED) and code points beyond U+10FFFF (F4).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (inRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (inRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (position + length > text.size() || !inRange(at(1), low, high)) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!inRange(at(k), 0x80, 0xBF)) return 0;
  }
  return length;
}

std::string nameBytesEscaped(std::string_view name, std::string_view alsoEscaped) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(name.size());
  std::size_t position = 0;
  while (position < name.size()) {
    const auto byte = static_cast<unsigned char>(name[position]);
    const std::size_t length = utf8SequenceLength(name, position);
    const bool control = byte < 0x20 || byte == 0x7F;
    const bool listed = alsoEscaped.find(name[position]) != std::string_view::npos;
    if (length == 0 || control || listed) {
      text += "\\x";
      text += hex[byte >> 4];
      text += hex[byte & 0x0F];
      ++position;
      continue;
    }
    text.append(name.substr(position, length));
    position += length;
  }
  return text;
}

}  // namespace kintrace
