#pragma once

#include <span>

namespace kintrace {

// How many more joint iterations the loop is likely to run after `objectives` (the initial
// objective, then the objective after each iteration so far; at least two values), with the loop
// ending once two objectives differ by no more than `tolerance` or after `iterationLimit`
// iterations. With three or more values the last two differences give a rate, and the
// differences are taken to shrink by it from one iteration to the next; without a rate below 1
// (too few values, or differences that do not shrink) the answer is what the limit still allows.
int expectedIterationsLeft(std::span<const double> objectives, double tolerance,
                           int iterationLimit);

}  // namespace kintrace
