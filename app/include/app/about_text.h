#pragma once

#include <string_view>

#include "kintrace_version.h"

namespace kintrace {

// The About box of the results window: the program and its version, what it does, its licence
// and how to cite it. Plain text, lines separated by LF.
inline constexpr std::string_view kAboutKintraceText =
    "Kintrace, version " KINTRACE_VERSION "\n"
    "Infers one gene regulatory network from several microarray time courses at once.\n"
    "\n"
    "Copyright the Kintrace developers. No licence has been chosen for this version yet: ask the\n"
    "developers before you pass it on.\n"
    "\n"
    "How to cite: Kintrace, version " KINTRACE_VERSION
    ", gene regulatory network inference from several time courses. Please name the version you "
    "used and keep the run record (run.json) with your results.";

}  // namespace kintrace
