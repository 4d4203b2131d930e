#pragma once

#include "embedding/status_failure.h"

namespace kintrace::python {

using embedding::StatusFailure;
using embedding::throwIfFailed;

// Registers the translator of StatusFailure with pybind11.
void registerStatusTranslator();

}  // namespace kintrace::python
