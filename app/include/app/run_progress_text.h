#pragma once

#include <string>

#include "engine/run_observer.h"

namespace kintrace {

// One line describing how far a run has come, e.g. "Iteration 12 of at most 100, objective
// 3.25000000000000".
std::string progressText(const RunProgress& progress);

// How far a run has come as a percentage from 0 to 100. Decomposing the datasets fills the first
// fifth, the co-expression stage reaches a quarter, the joint iterations fill the rest in
// proportion to their limit, and writing the results reaches 100.
int progressPercent(const RunProgress& progress);

}  // namespace kintrace
