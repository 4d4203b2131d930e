/*
 * Turns edits of three numeric fields into values in the dialog's parameters_, with an echo, a
 * status line and a tooltip for each. One table ties a control to the parameter it sets and to its
 * texts, so all three share a single handler. Text that cannot be parsed marks the field and
 * leaves the parameter alone; a number outside its range is flagged but stored all the same.
 */
#include <array>

#include "app/control_ids.h"
#include "app/dialog_texts.h"
#include "app/free_form_real.h"
#include "app/main_dialog.h"
#include "engine/parameter_ranges.h"

namespace kintrace {
namespace {

// One parameter field: where its value goes, where it is echoed and what it says.
struct ParameterField {
  int fieldId;
  RunParameter which;
  // A pointer to member, applied to parameters_ with .*, so the handler can read and write
  // whichever parameter the row names.
  double InferenceParameters::*parameter;
  // Both thresholds name the same line, so an edit of either replaces what the other echoed there.
  int echoLine;
  std::string_view echoLabel;
  std::string_view invalidMessage;
  std::string_view validMessage;
};

constexpr std::array<ParameterField, 3> kParameterFields{{
    {kLambdaField, RunParameter::Lambda, &InferenceParameters::lambda, kLambdaStatusLine,
     dialog_texts::kLambdaEcho, dialog_texts::kLambdaInvalid, dialog_texts::kLambdaUpdating},
    {kLinkThresholdField, RunParameter::LinkThreshold, &InferenceParameters::linkStrengthThreshold,
     kPathStatusLine, dialog_texts::kLinkThresholdEcho, dialog_texts::kThresholdInvalid,
     dialog_texts::kThresholdUpdating},
    {kCoexpressionField, RunParameter::CoexpressionThreshold,
     &InferenceParameters::coexpressionThreshold, kPathStatusLine, dialog_texts::kCoexpressionEcho,
     dialog_texts::kThresholdInvalid, dialog_texts::kThresholdUpdating},
}};

// The tooltip of a field holding a number: what is wrong with it, if anything (a value outside
// its range, text after the number that is not read), then what the parameter does. `flagged`
// tells whether anything was wrong.
std::string numberTooltip(const ParameterField& field, double value, std::string_view unread,
                          bool& flagged) {
  std::string tooltip;
  // Both notes can apply to one value. Each ends in a newline, so the purpose starts on a line of
  // its own.
  if (const std::optional<std::string> warning = parameterRangeWarning(field.which, value)) {
    tooltip += *warning + ". The run uses it as typed.\n";
  }
  if (!unread.empty()) {
    tooltip += std::string(dialog_texts::kUnreadTextStart) + std::string(unread) +
               std::string(dialog_texts::kUnreadTextMiddle) + parameterValueText(value) + ".\n";
  }
  // This must be taken before the purpose is added, or a faultless value would count as flagged
  // too.
  flagged = !tooltip.empty();
  return tooltip + runParameterPurpose(field.which);
}

}  // namespace

std::string thresholdsEchoText(const InferenceParameters& parameters) {
  return std::string(dialog_texts::kLinkThresholdEcho) +
         parameterValueText(parameters.linkStrengthThreshold) +
         std::string(dialog_texts::kCoexpressionEchoAfterLink) +
         parameterValueText(parameters.coexpressionThreshold);
}

std::string lambdaEchoText(const InferenceParameters& parameters) {
  return std::string(dialog_texts::kLambdaEcho) + parameterValueText(parameters.lambda);
}

void MainDialog::showFieldPurposes() {
  for (const ParameterField& field : kParameterFields) {
    window_.markFieldInvalid(field.fieldId, false, runParameterPurpose(field.which));
  }
}

void MainDialog::onParameterFieldChanged(int controlId) {
  const ParameterField* field = nullptr;
  for (const ParameterField& candidate : kParameterFields) {
    if (candidate.fieldId == controlId) field = &candidate;
  }
  if (field == nullptr) return;

  // The old echo goes first, so that text which fails to parse is not left with an earlier value
  // echoed for it.
  window_.setControlText(field->echoLine, "");
  // Only the first kFieldTextLength characters are read, blank-padded to that length.
  std::string fieldText = window_.fieldText(controlId);
  // The resize cuts long text as well as padding short text, so the parser and textAfterNumber
  // both work on the same fixed length.
  fieldText.resize(kFieldTextLength, ' ');

  const std::optional<double> value = parseFreeFormReal(fieldText);
  if (!value) {
    window_.setControlText(kMainStatusLine, field->invalidMessage);
    // The tooltip quotes the value still held in parameters_, which this path leaves unchanged.
    window_.markFieldInvalid(
        controlId, true,
        std::string(dialog_texts::kInvalidFieldTooltip) + parameterText(parameters_.*(field->parameter)));
    return;
  }
  bool flagged = false;
  const std::string tooltip = numberTooltip(*field, *value, textAfterNumber(fieldText), flagged);
  window_.markFieldInvalid(controlId, flagged, tooltip);
  window_.setControlText(kMainStatusLine, field->validMessage);
  parameters_.*(field->parameter) = *value;
  window_.setControlText(field->echoLine,
                         std::string(field->echoLabel) + parameterValueText(*value));
  // The main line ends up empty, so the message of an earlier invalid edit does not outlast a good
  // one.
  window_.setControlText(kMainStatusLine, "");
}

}  // namespace kintrace
