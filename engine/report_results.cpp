// Placeholder until the report stage lands: does nothing.
#include "engine/report_results.h"
namespace kintrace {
WriteStatus reportResults(InferenceRun&, const InferenceParameters&, RunContext&) {
  return WriteStatus::success();
}
}  // namespace kintrace
