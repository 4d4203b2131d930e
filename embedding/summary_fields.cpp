/*
 * Flattens a RunSummary into an ordered list of name and value pairs that own their strings' text.
 */
#include "embedding/summary_fields.h"

#include "engine/solver_choice.h"

namespace kintrace::embedding {

std::vector<SummaryField> summaryFields(const RunSummary& summary) {
  // The type of each value picks the variant's alternative, so changing a member's type in
  // RunSummary can change what the bindings receive.
  return {
      {"dataset_count", summary.datasetCount},
      {"gene_count", summary.geneCount},
      {"input_count", summary.inputCount},
      {"iterations", summary.iterations},
      {"final_objective", summary.finalObjective},
      {"link_count", summary.linkCount},
      {"resolved_programmes", summary.resolvedProgrammes},
      {"kept_rows", summary.keptRows},
      {"solver", std::string(programmeFormName(summary.solver))},
      {"experiment_count_mismatch", summary.experimentCountMismatch},
      {"leave_one_out_runs", summary.leaveOneOutRuns},
      {"stability_note", summary.stabilityNote},
  };
}

}  // namespace kintrace::embedding
