/*
 * Turns an edit of one of three numeric dialog fields into a changed inference parameter. A
 * constant table ties a field's control id to the parameter member it sets, the line that echoes
 * the value and the messages, so one handler serves the three. Text that parses replaces the
 * stored value and is echoed; text that does not leaves the parameter as it was and marks the
 * field.
 */
#include <array>

#include "app/control_ids.h"
#include "app/dialog_texts.h"
#include "app/free_form_real.h"
#include "app/main_dialog.h"

namespace kintrace {
namespace {

// One parameter field: where its value goes, where it is echoed and what it says.
struct ParameterField {
  int fieldId;
  double InferenceParameters::*parameter;
  int echoLine;
  std::string_view invalidMessage;
  std::string_view validMessage;
};

// Both threshold fields echo to the same line, so it shows whichever of the two was edited last.
constexpr std::array<ParameterField, 3> kParameterFields{{
    {kLambdaField, &InferenceParameters::lambda, kLambdaStatusLine, dialog_texts::kLambdaInvalid,
     dialog_texts::kLambdaUpdating},
    {kLinkThresholdField, &InferenceParameters::linkStrengthThreshold, kPathStatusLine,
     dialog_texts::kThresholdInvalid, dialog_texts::kThresholdUpdating},
    {kCoexpressionField, &InferenceParameters::coexpressionThreshold, kPathStatusLine,
     dialog_texts::kThresholdInvalid, dialog_texts::kThresholdUpdating},
}};

}  // namespace

void MainDialog::onParameterFieldChanged(int controlId) {
  const ParameterField* field = nullptr;
  for (const ParameterField& candidate : kParameterFields) {
    if (candidate.fieldId == controlId) field = &candidate;
  }
  // An id outside the table changes nothing.
  if (field == nullptr) return;

  // Cleared before parsing, so that a refused text does not leave the earlier value echoed.
  window_.setControlText(field->echoLine, "");
  // Only the first kFieldTextLength characters are read, blank-padded to that length.
  std::string fieldText = window_.fieldText(controlId);
  fieldText.resize(kFieldTextLength, ' ');

  const std::optional<double> value = parseFreeFormReal(fieldText);
  if (!value) {
    window_.setControlText(kMainStatusLine, field->invalidMessage);
    // The parameter is not assigned on this path, so the tooltip ends with the value still in
    // force.
    window_.markFieldInvalid(
        controlId, true,
        std::string(dialog_texts::kInvalidFieldTooltip) + parameterText(parameters_.*(field->parameter)));
    return;
  }
  window_.markFieldInvalid(controlId, false, "");
  window_.setControlText(kMainStatusLine, field->validMessage);
  parameters_.*(field->parameter) = *value;
  window_.setControlText(field->echoLine, parameterText(*value));
  window_.setControlText(kMainStatusLine, "");
}

}  // namespace kintrace
