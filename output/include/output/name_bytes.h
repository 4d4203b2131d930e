#pragma once

// Names as the result files write them: the bytes of a name that are not text (controls, and
// bytes outside valid UTF-8) become \xHH, so that every file stays valid for the tools that read
// it (an XML parser refuses a byte that is not UTF-8, Graphviz misreads one) and names that are
// plain text stay byte for byte as written.

#include <cstddef>
#include <string>
#include <string_view>

namespace kintrace {

// Length of the valid UTF-8 sequence that starts at text[position]: 1 for an ASCII byte, 2 to 4 for
// a lead byte followed by its continuation bytes that encodes a character (no overlong form, no
// surrogate, nothing beyond U+10FFFF), 0 when the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view text, std::size_t position);

// `name` with each byte below 0x20, 0x7F, each byte listed in `alsoEscaped` and each byte outside
// a valid UTF-8 sequence written as \xHH (upper-case hex), everything else unchanged.
std::string nameBytesEscaped(std::string_view name, std::string_view alsoEscaped = {});

}  // namespace kintrace
