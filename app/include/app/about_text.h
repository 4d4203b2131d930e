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
    "Copyright the Kintrace developers. Free software under the GNU General Public License,\n"
    "version 3 or (at your option) any later version (" KINTRACE_LICENSE_SPDX "); it comes with\n"
    "no warranty. The licence's text: https://www.gnu.org/licenses/gpl-3.0.html\n"
    "\n"
    "How to cite: Kintrace, version " KINTRACE_VERSION
    ", gene regulatory network inference from several time courses. Please name the version you "
    "used and keep the run record (run.json) with your results.";

}  // namespace kintrace
