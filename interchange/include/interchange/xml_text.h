#pragma once

#include <string>
#include <string_view>

namespace kintrace {

// `text` with the five XML special characters (& < > " ') replaced by their entities, so that it
// can stand in XML character data and in attribute values of either quote.
std::string xmlEscaped(std::string_view text);

}  // namespace kintrace
