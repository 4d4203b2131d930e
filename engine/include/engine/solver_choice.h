#pragma once

#include <optional>
#include <string_view>

#include "engine/joint_state.h"

namespace kintrace {

// Which form of the row programmes a run solves (the user's choice; the form that ran is a
// ProgrammeForm, joint_state.h):
//  - tableau: each programme in the coefficients of the null-space columns of V_k, N equalities
//    and 2 Z_k + 2 (N - c_i) variables, on the full decomposition;
//  - rowSpace: the same programme in the row's own links, one equality per row-space column of
//    V_k (r_k = N - Z_k of them, at most m_k - 1) and two variables per free link, on a thin
//    decomposition that keeps only those columns;
//  - automatic: tableau when every programme of the run has at most largestTableauProgramme
//    structural variables, rowSpace otherwise (decideProgrammeForm).
enum class SolverChoice { automatic, tableau, rowSpace };

// The most structural variables the tableau form is used for under SolverChoice::automatic: the
// size the tableau solver was written for. Every programme of a run with N <= 250 fits.
inline constexpr int largestTableauProgramme = 1000;

// "auto", "tableau", "row-space": the words of the command line's --solver and Python's solver=.
std::string_view solverChoiceName(SolverChoice choice);
// The choice a word names, or nothing for any other word.
std::optional<SolverChoice> parseSolverChoice(std::string_view word);
// "tableau" or "row-space": the solver a run used, as run.json and the summaries name it.
std::string_view programmeFormName(ProgrammeForm form);

}  // namespace kintrace
