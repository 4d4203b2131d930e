#pragma once

// A run's figures (RunSummary) as the language bindings hand them to their users: one table of
// names and values, so that Python's dict and R's list carry the same figures under the same names.

#include <string>
#include <variant>
#include <vector>

#include "engine/run_summary.h"

namespace kintrace::embedding {

using SummaryValue = std::variant<int, double, bool, std::string>;

struct SummaryField {
  const char* name;  // snake_case, as Python's and R's users read it
  SummaryValue value;
};

// dataset_count, gene_count, input_count, iterations, final_objective, link_count,
// resolved_programmes, kept_rows, solver ("tableau" or "row-space"), experiment_count_mismatch,
// leave_one_out_runs and stability_note, in that order.
std::vector<SummaryField> summaryFields(const RunSummary& summary);

}  // namespace kintrace::embedding
