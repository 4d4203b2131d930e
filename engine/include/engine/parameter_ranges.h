#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/inference_parameters.h"

namespace kintrace {

// The meaningful range of each run parameter, shared by every front end. A value outside it still
// runs as typed (the engine never refuses it); the front ends warn so that a slip of the keyboard
// is seen before the results are trusted.
//   Lambda                   0 or more: a negative weight pushes consensus links away from zero
//                            and can turn the joint objective negative.
//   link threshold           0 or more: a link's magnitude is never negative, so a negative
//                            threshold counts and draws every link as if it were 0.
//   co-expression threshold  0 to 1: the co-expression scores lie in [0, 1], so a threshold above
//                            1 prunes every row as hard as it can and one below 0 prunes nothing.
// A non-finite value (NaN, infinity) is none of these cases and draws no range warning: the front
// ends refuse it separately.
enum class RunParameter { Lambda, LinkThreshold, CoexpressionThreshold };

// `value` in the shortest form that reads back as the same double ("-5", "1e-06", "0.3"), as the
// front ends' messages and echoes write a parameter.
std::string parameterValueText(double value);

// The parameter's name as the front ends' messages write it ("Lambda", "link threshold",
// "co-expression threshold").
std::string runParameterName(RunParameter parameter);

// One sentence saying what the parameter does, for a field's tooltip or an option's help.
std::string runParameterPurpose(RunParameter parameter);

// A sentence naming the parameter, `value` and its meaningful range when a finite `value` lies
// outside it, e.g. "Lambda -5 is below 0: a negative Lambda pushes consensus links away from zero";
// nothing when `value` is in range or not finite.
std::optional<std::string> parameterRangeWarning(RunParameter parameter, double value);

// The warnings of all three parameters of `parameters`, in the order Lambda, link threshold,
// co-expression threshold (empty when all are in range).
std::vector<std::string> parameterRangeWarnings(const InferenceParameters& parameters);

}  // namespace kintrace
