#pragma once

#include <string>

namespace kintrace {

// A number as a person reads it in a summary: the fewest significant digits (up to 17) that read
// back as the same double, in printf's %g form: 0, 1e-06, 0.3, 2.5, 1e+20, -0.25; "inf", "-inf"
// and "nan" for the values that are not finite.
std::string shortNumberText(double value);

// A figure of the run such as an objective, to four significant digits in exponent form:
// 7.396e-03, 1.000e+00; 0 as "0", and "inf", "-inf", "nan" as shortNumberText writes them.
std::string figureText(double value);

}  // namespace kintrace
