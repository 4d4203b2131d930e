// Placeholder until the refinement stage lands: does nothing.
#include "engine/joint_refinement.h"
namespace kintrace {
void runJointRefinement(InferenceRun&, const InferenceParameters&, RunContext&) {}
}  // namespace kintrace
