#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kintrace {

// One field of a laid-out record. Build fields with the functions of namespace `field` below.
struct LayoutField {
  enum class Kind {
    literal,         // `literal`, byte for byte
    fixed,           // renderFixed(value, width, precision), `repeat` consecutive fields
    integer,         // renderInteger(value, width, precision = minimum digits), `repeat` fields
    text,            // renderText(value, width)
    fullText,        // the string at its full length
    skip,            // one blank column
    noLineEnd,       // as last field: the record leaves its line open (no CR LF)
    stopIfNoValues,  // the layout stops here when every value has been used
  };
  Kind kind = Kind::literal;
  int width = 0;
  int precision = 0;
  int repeat = 1;
  std::string literal;
};

// The fields of a laid-out record, left to right.
struct RecordLayout {
  std::vector<LayoutField> fields;
  RecordLayout(std::initializer_list<LayoutField> list) : fields(list) {}
};

namespace field {
inline LayoutField literal(std::string text) {
  return {LayoutField::Kind::literal, 0, 0, 1, std::move(text)};
}
inline LayoutField fixed(int width, int decimals, int repeat = 1) {
  return {LayoutField::Kind::fixed, width, decimals, repeat, {}};
}
inline LayoutField integer(int width, int minDigits = 1, int repeat = 1) {
  return {LayoutField::Kind::integer, width, minDigits, repeat, {}};
}
inline LayoutField text(int width) { return {LayoutField::Kind::text, width, 0, 1, {}}; }
inline LayoutField fullText() { return {LayoutField::Kind::fullText, 0, 0, 1, {}}; }
inline LayoutField skip() { return {LayoutField::Kind::skip, 0, 0, 1, {}}; }
inline LayoutField noLineEnd() { return {LayoutField::Kind::noLineEnd, 0, 0, 1, {}}; }
inline LayoutField stopIfNoValues() { return {LayoutField::Kind::stopIfNoValues, 0, 0, 1, {}}; }
}  // namespace field

// A value for a laid-out record: a real (a single-precision value is passed widened to double),
// a 32-bit integer or a string. A string_view must stay valid for the call that takes it.
using RecordValue = std::variant<double, std::int32_t, std::string_view>;

// A value for a free-form record: a double-precision real or a string.
using FreeFormValue = std::variant<double, std::string_view>;

}  // namespace kintrace
