#pragma once

// Numbers as text outside the fixed record layouts (which renderers.h builds digit by digit):
// tables, the run record, data files written by import, messages. Every form here is built with
// std::to_chars, so the text is the same whatever the process's locale (printf's decimal mark
// follows LC_NUMERIC, which Qt and a Python user may set from the environment). Not-a-number and
// the infinities are "nan", "-nan", "inf" and "-inf" in every form.

#include <string>

namespace kintrace {

// The shortest text that reads back as the same double: "0.5", "1e-06", "-0", "1e+20", "300".
std::string shortestNumberText(double value);

// `significant` digits (1 to 17) in the form of printf's "%.*g": seventeenDigitText is the
// form that reads back exactly on any reader ("0.10000000000000001").
std::string significantNumberText(double value, int significant);
std::string seventeenDigitText(double value);

// `decimals` digits after the point, in the form of printf's "%.*f" ("0.250000", "-3.0").
std::string fixedNumberText(double value, int decimals);

// `decimals` digits after the point of the mantissa, in the form of printf's "%.*e"
// ("7.396e-03").
std::string exponentNumberText(double value, int decimals);

}  // namespace kintrace
