/*
 * Turns the run's numeric parameters into names, help texts and range warnings. A warning is
 * advice in the form of text: a value outside its range is described, not rejected or changed.
 * parameterRangeWarnings pairs each parameter with its field of InferenceParameters and asks
 * parameterRangeWarning about each pair, which builds its message from the name and the value's
 * text. The functions share no state, so they can be called in any order.
 */
#include "engine/parameter_ranges.h"

#include <array>
#include <charconv>
#include <cmath>

namespace kintrace {
// Without a format or precision, to_chars writes the shortest text that reads back as the same
// double, so 0.1 gives "0.1". It adds no terminating null, hence the string is cut at result.ptr.
std::string parameterValueText(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string runParameterName(RunParameter parameter) {
  switch (parameter) {
    case RunParameter::Lambda:
      return "Lambda";
    case RunParameter::LinkThreshold:
      return "link threshold";
    case RunParameter::CoexpressionThreshold:
      return "co-expression threshold";
  }
  return {};
}

std::string runParameterPurpose(RunParameter parameter) {
  switch (parameter) {
    case RunParameter::Lambda:
      return "Lambda (0 or more): weight of the pull of the consensus links towards zero; "
             "larger values give sparser networks.";
    case RunParameter::LinkThreshold:
      return "Link strength threshold (0 or more): links of smaller magnitude are not counted "
             "and not drawn in the network.";
    case RunParameter::CoexpressionThreshold:
      return "Co-expression threshold (0 to 1): for genes whose co-expression scores fall below "
             "it, the weakest candidate links are ruled out before the joint stage.";
  }
  return {};
}

std::optional<std::string> parameterRangeWarning(RunParameter parameter, double value) {
  // NaN and the infinities get no range warning; without this test an infinite threshold would be
  // reported as out of range.
  if (!std::isfinite(value)) return std::nullopt;
  const std::string start = runParameterName(parameter) + " " + parameterValueText(value);
  switch (parameter) {
    case RunParameter::Lambda:
      if (value < 0.0) {
        return start + " is below 0: a negative Lambda pushes consensus links away from zero "
                       "and can make the objective negative";
      }
      break;
    case RunParameter::LinkThreshold:
      if (value < 0.0) {
        return start + " is below 0: link strengths are magnitudes, so every link counts as "
                       "with a threshold of 0";
      }
      break;
    case RunParameter::CoexpressionThreshold:
      // Both ends are allowed, so exactly 0 or 1 gives no warning, while 1.2 gives "every score is
      // below it".
      if (value < 0.0 || value > 1.0) {
        return start + " is outside 0 to 1: co-expression scores lie between 0 and 1, so " +
               (value > 1.0 ? "every score is below it" : "no score is below it");
      }
      break;
  }
  return std::nullopt;
}

std::vector<std::string> parameterRangeWarnings(const InferenceParameters& parameters) {
  std::vector<std::string> warnings;
  const std::array<std::pair<RunParameter, double>, 3> values{{
      {RunParameter::Lambda, parameters.lambda},
      {RunParameter::LinkThreshold, parameters.linkStrengthThreshold},
      {RunParameter::CoexpressionThreshold, parameters.coexpressionThreshold},
  }};
  for (const auto& [parameter, value] : values) {
    if (auto warning = parameterRangeWarning(parameter, value)) warnings.push_back(*warning);
  }
  return warnings;
}

}  // namespace kintrace
