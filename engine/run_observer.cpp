/*
 * Turns a progress report into the one line of text shown for it, choosing the wording by stage
 * and filling in only the counters which that stage uses.
 */
#include "engine/run_observer.h"

#include <string>

namespace kintrace {

std::string stageText(const StageProgress& progress) {
  using Stage = StageProgress::Stage;
  const auto of = [&](const char* what) {
    return std::to_string(progress.done) + " of " + std::to_string(progress.total) + " " + what;
  };
  switch (progress.stage) {
    case Stage::Reading:
      // A total of 0 stands for a dataset count not known yet. Otherwise done counts finished
      // datasets, so the one in hand is done + 1: with 2 done of 5 the text says dataset 3 of 5.
      return progress.total == 0
                 ? "reading the data file's header"
                 : "reading dataset " + std::to_string(progress.done + 1) + " of " +
                       std::to_string(progress.total);
    case Stage::Decomposition:
      return "decomposing dataset " + std::to_string(progress.done + 1) + " of " +
             std::to_string(progress.total);
    case Stage::Coexpression:
      return "co-expression scores: " + of("gene pairs");
    case Stage::Programmes:
      return "iteration " + std::to_string(progress.iteration) + ": " +
             std::to_string(progress.total) + " row programmes";
    case Stage::Consensus:
      return "iteration " + std::to_string(progress.iteration) + ": consensus and objective";
    case Stage::FinalFigures:
      return "final network, link count and confidence figures";
    case Stage::Writing:
      return std::string("writing ") + progress.file + " (" + of("result files") + " written)";
  }
  // Reached only by a stage value that matches no case; the caller then gets an empty string.
  return {};
}

}  // namespace kintrace
