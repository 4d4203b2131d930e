// The solver choice: its words, and how a run settles on one form for all of its programmes.
#include "engine/solver_choice.h"

#include <algorithm>

#include "engine/programme_form.h"

namespace kintrace {

// Gives the word that parseSolverChoice() accepts for the same choice. A value outside the enum
// also comes out as "auto".
std::string_view solverChoiceName(SolverChoice choice) {
  switch (choice) {
    case SolverChoice::tableau:
      return "tableau";
    case SolverChoice::rowSpace:
      return "row-space";
    case SolverChoice::automatic:
      break;
  }
  return "auto";
}

// Compares with the words of solverChoiceName(), so the two cannot drift apart. The match is
// exact, including case.
std::optional<SolverChoice> parseSolverChoice(std::string_view word) {
  for (const SolverChoice choice :
       {SolverChoice::automatic, SolverChoice::tableau, SolverChoice::rowSpace}) {
    if (word == solverChoiceName(choice)) return choice;
  }
  return std::nullopt;
}

std::string_view programmeFormName(ProgrammeForm form) {
  return form == ProgrammeForm::rowSpace ? "row-space" : "tableau";
}

// Counts the nonzero entries in each row of the prior links and returns the smallest count, or 0
// without rows. Matrix indices start at 1.
int fewestFixedGeneLinks(const Matrix& priorLinks, int geneCount) {
  if (priorLinks.rows() == 0) return 0;
  int fewest = geneCount;
  for (int i = 1; i <= priorLinks.rows(); ++i) {
    int fixed = 0;
    for (int j = 1; j <= geneCount; ++j) {
      if (priorLinks(i, j) != 0.0) ++fixed;
    }
    fewest = std::min(fewest, fixed);
  }
  return fewest;
}

// Size of the largest programme over the datasets. With 100 variables, 10 fixed links and z = 20
// it is 2 * 20 + 2 * 90 = 220. Datasets with z below 1 are skipped, so the result is 0 if none
// remain.
int largestProgrammeVariables(int variableCount, std::span<const int> nullSpaceDims,
                              int fewestFixedLinks) {
  int largest = 0;
  for (const int z : nullSpaceDims) {
    if (z >= 1) largest = std::max(largest, 2 * z + 2 * (variableCount - fewestFixedLinks));
  }
  return largest;
}

DecompositionForm decompositionFor(SolverChoice choice, int variableCount, int firstBlockPoints,
                                   int fewestFixedLinks) {
  switch (choice) {
    case SolverChoice::tableau:
      return DecompositionForm::full;
    case SolverChoice::rowSpace:
      return DecompositionForm::thin;
    case SolverChoice::automatic:
      break;
  }
  // The real null spaces are not known before decomposing, so a lower bound stands in, taking the
  // rank as at most points - 1: 50 variables and 11 points leave at least 40.
  const int leastNullSpace = std::max(0, variableCount - (firstBlockPoints - 1));
  const int leastNullSpaces[] = {leastNullSpace};
  return largestProgrammeVariables(variableCount, leastNullSpaces, fewestFixedLinks) >
                 largestTableauProgramme
             ? DecompositionForm::thin
             : DecompositionForm::full;
}

ProgrammeForm programmeFormFor(SolverChoice choice, DecompositionForm used, int variableCount,
                               std::span<const int> nullSpaceDims, int fewestFixedLinks) {
  // Tested first because a thin decomposition settles the form whatever the choice says.
  if (used == DecompositionForm::thin || choice == SolverChoice::rowSpace) {
    return ProgrammeForm::rowSpace;
  }
  if (choice == SolverChoice::tableau) return ProgrammeForm::tableau;
  // Repeats the size test with the actual dimensions, so an automatic run that decomposed in full
  // can still move to row space.
  return largestProgrammeVariables(variableCount, nullSpaceDims, fewestFixedLinks) >
                 largestTableauProgramme
             ? ProgrammeForm::rowSpace
             : ProgrammeForm::tableau;
}

}  // namespace kintrace
