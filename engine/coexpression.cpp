// Placeholder until the co-expression stage lands: does nothing.
#include "engine/coexpression.h"
namespace kintrace {
WriteStatus computeCoexpression(InferenceRun&, const InferenceParameters&, RunContext&) {
  return WriteStatus::success();
}
}  // namespace kintrace
