#pragma once

#include "output/status.h"

namespace kintrace::embedding {

// The name of `kind` as the language bindings know it: "ok", "bad_data_file", "cannot_write",
// "out_of_memory", "not_finite", "unexpected", "cancelled".
const char* statusKindName(StatusKind kind);

}  // namespace kintrace::embedding
