// Placeholder until the decomposition stage lands: does nothing.
#include "engine/decompose_dataset.h"
namespace kintrace {
void decomposeDataset(InferenceRun&, DatasetBlock&, RunContext&) {}
}  // namespace kintrace
