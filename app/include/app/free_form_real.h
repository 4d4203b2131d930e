#pragma once

#include <optional>
#include <string_view>

namespace kintrace {

// Reads one free-form real number from `text`: leading blanks are skipped; the number is of the
// data file's grammar (readDecimalNumber, engine/decimal_number.h): an optional sign, digits with
// an optional decimal point and an optional exponent (E, e, D or d and an optionally signed
// integer); it ends at the first blank, comma or slash, or at the end of
// `text`, and whatever follows that separator is not examined. "3" reads as 3.0, "1D-2" as 0.01.
// Returns nothing when `text` holds only blanks, when the characters before the separator do not
// form such a number (this includes a text that starts with a comma or slash, a sign without
// digits, an exponent letter without digits, and a repeat count such as 2*0.5) or when the value
// lies outside the range of a finite double.
std::optional<double> parseFreeFormReal(std::string_view text);

// What follows the number that parseFreeFormReal reads from `text`, from its separator on, without
// trailing blanks: "" for "0.5" or "0.5   ", "junk" for "0.5 junk", ", 7" for "0.25, 7". Such text
// is not read (the number alone is taken) and is worth a word to the user. "" when `text` holds
// only blanks.
std::string_view textAfterNumber(std::string_view text);

}  // namespace kintrace
