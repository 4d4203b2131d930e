/*
 * Checks how typed text becomes a run parameter: a test places text in a field of the fake window,
 * reports the change to MainDialog, and looks at the stored value, the echo line, the main status
 * line and the mark on the field. Valid text replaces the value and is echoed, while invalid text
 * leaves the last valid value in force and empties the echo. The last test checks the number
 * format that the echoes and tooltips share.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/control_ids.h"
#include "app/main_dialog.h"
#include "fake_window_system.h"

namespace kintrace {
namespace {

using testing::FakeWindowSystem;

struct FieldCase {
  const char* name;
  int fieldId;
  std::string typed;
  double expectedValue;      // the field's parameter afterwards
  std::string expectedEcho;  // the field's echo line afterwards
  std::string expectedMain;  // status line 1013 afterwards
};

// Any id other than the first two yields the co-expression threshold, so call this only with one
// of the three parameter fields.
double parameterOf(const InferenceParameters& p, int fieldId) {
  if (fieldId == kLambdaField) return p.lambda;
  if (fieldId == kLinkThresholdField) return p.linkStrengthThreshold;
  return p.coexpressionThreshold;
}

// Lambda has an echo line of its own; the two thresholds share the other one.
int echoLineOf(int fieldId) { return fieldId == kLambdaField ? kLambdaStatusLine : kPathStatusLine; }

class ParameterFieldTest : public ::testing::TestWithParam<FieldCase> {};

// The echoes follow the 24-column free-form rendering with the blanks removed: 15 significant
// digits in fixed form for 0.1 <= |x| < 1e15, otherwise 16 digits with a three-digit exponent.
const FieldCase kFieldCases[] = {
    {"LambdaHalf", kLambdaField, "0.5", 0.5, "0.500000000000000", ""},
    {"LambdaMinusOne", kLambdaField, "-1", -1.0, "-1.00000000000000", ""},
    {"LambdaLetters", kLambdaField, "abc", 0.0, "", "The input of Lambda is not proper!"},
    {"LambdaNumberThenLetters", kLambdaField, "0.5abc", 0.0, "",
     "The input of Lambda is not proper!"},
    {"LambdaNumberBlankWords", kLambdaField, "0.5 and more", 0.5, "0.500000000000000", ""},
    {"LinkThresholdEmptied", kLinkThresholdField, "", 0.000001, "",
     "The input of threshold is not proper!"},
    {"LinkThresholdBlanks", kLinkThresholdField, "    ", 0.000001, "",
     "The input of threshold is not proper!"},
    {"LinkThresholdWholeNumber", kLinkThresholdField, "3", 3.0, "3.00000000000000", ""},
    {"CoexpressionFortranExponent", kCoexpressionField, "1D-2", 0.01, "1.000000000000000E-002",
     ""},
    {"CoexpressionCommaList", kCoexpressionField, "0.25, 7", 0.25, "0.250000000000000", ""},
    {"CoexpressionLeadingComma", kCoexpressionField, ",7", 0.3, "",
     "The input of threshold is not proper!"},
    // 250 blanks, then a number cut after "0.1234" by the 256-character limit.
    {"LongTextCutAt256", kCoexpressionField, std::string(250, ' ') + "0.1234567" +
                                                 std::string(41, '9'),
     0.1234, "0.123400000000000", ""},
    // Anything past the first 256 characters is not read, even if it would be invalid.
    {"LongTextTailIgnored", kLambdaField, "2" + std::string(255, ' ') + "abc", 2.0,
     "2.00000000000000", ""},
};

TEST_P(ParameterFieldTest, TakesValidTextAndRejectsInvalidText) {
  const FieldCase& c = GetParam();
  FakeWindowSystem window;
  MainDialog dialog(window);
  window.dialog = &dialog;
  dialog.showInitialFieldTexts();
  // Placing the text reports nothing by itself; the dialog learns of it through the call below.
  window.fieldTexts[c.fieldId] = c.typed;

  dialog.onParameterFieldChanged(c.fieldId);

  EXPECT_DOUBLE_EQ(parameterOf(dialog.parameters(), c.fieldId), c.expectedValue);
  EXPECT_EQ(window.text(echoLineOf(c.fieldId)), c.expectedEcho);
  EXPECT_EQ(window.text(kMainStatusLine), c.expectedMain);
  // Invalid text marks the field with the value still in force; valid text clears the mark.
  const bool invalid = !c.expectedMain.empty();
  // Checked before the lookups below, because operator[] would create a missing mark and hide that
  // none was set.
  ASSERT_EQ(window.fieldMarks.count(c.fieldId), 1u);
  EXPECT_EQ(window.fieldMarks[c.fieldId].invalid, invalid);
  if (invalid) {
    // The tooltip names the value in the echo's format. For "abc" in the Lambda field it ends with
    // 0.000000000000000E+000, the start value.
    EXPECT_EQ(window.fieldMarks[c.fieldId].tooltip,
              "Not a number; the run uses " + parameterText(c.expectedValue));
  }
  // The other parameters keep their start values.
  const InferenceParameters defaults;
  // Catches a text stored under the wrong parameter. The comparison is exact because an untouched
  // value must equal its default.
  for (int other : {kLambdaField, kLinkThresholdField, kCoexpressionField}) {
    if (other != c.fieldId) {
      EXPECT_EQ(parameterOf(dialog.parameters(), other), parameterOf(defaults, other));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ParameterFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ParameterFields, ThresholdsShareTheEchoLineAndBothKeepTheirValues) {
  FakeWindowSystem window;
  MainDialog dialog(window);
  window.fieldTexts[kLinkThresholdField] = "2e-3";
  dialog.onParameterFieldChanged(kLinkThresholdField);
  EXPECT_EQ(window.text(kPathStatusLine), "2.000000000000000E-003");

  window.fieldTexts[kCoexpressionField] = "0.4";
  dialog.onParameterFieldChanged(kCoexpressionField);
  EXPECT_EQ(window.text(kPathStatusLine), "0.400000000000000");
  EXPECT_DOUBLE_EQ(dialog.parameters().linkStrengthThreshold, 0.002);
  EXPECT_DOUBLE_EQ(dialog.parameters().coexpressionThreshold, 0.4);
}

TEST(ParameterFields, InvalidTextKeepsTheLastValidValueAndClearsTheEcho) {
  FakeWindowSystem window;
  MainDialog dialog(window);
  window.fieldTexts[kLambdaField] = "0.75";
  dialog.onParameterFieldChanged(kLambdaField);
  window.fieldTexts[kLambdaField] = "";  // the field emptied while a new number is typed
  dialog.onParameterFieldChanged(kLambdaField);
  // The value falls back to the 0.75 typed before, not to the start value of 0.
  EXPECT_DOUBLE_EQ(dialog.parameters().lambda, 0.75);
  EXPECT_EQ(window.text(kLambdaStatusLine), "");
  EXPECT_EQ(window.text(kMainStatusLine), "The input of Lambda is not proper!");
  EXPECT_TRUE(window.fieldMarks[kLambdaField].invalid);
  EXPECT_EQ(window.fieldMarks[kLambdaField].tooltip, "Not a number; the run uses 0.750000000000000");

  // A valid text after an invalid one has to remove the mark again.
  window.fieldTexts[kLambdaField] = "0.25";
  dialog.onParameterFieldChanged(kLambdaField);
  EXPECT_FALSE(window.fieldMarks[kLambdaField].invalid);
}

// The id belongs to a button, so its text "5" must not be taken as a number. The start texts are
// not shown here, since their writes would fill the log that has to stay empty.
TEST(ParameterFields, UnknownIdChangesNothing) {
  FakeWindowSystem window;
  MainDialog dialog(window);
  window.fieldTexts[kInferButton] = "5";
  dialog.onParameterFieldChanged(kInferButton);
  EXPECT_TRUE(window.textWrites.empty());
}

TEST(ParameterText, TrimsTheFreeFormRendering) {
  EXPECT_EQ(parameterText(0.3), "0.300000000000000");
  EXPECT_EQ(parameterText(0.000001), "1.000000000000000E-006");
  EXPECT_EQ(parameterText(0.0), "0.000000000000000E+000");
  EXPECT_EQ(parameterText(5.0), "5.00000000000000");
  EXPECT_EQ(parameterText(-2.25), "-2.25000000000000");
  EXPECT_EQ(parameterText(999999999999999.0), "999999999999999.");
}

}  // namespace
}  // namespace kintrace
