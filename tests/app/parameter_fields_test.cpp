/*
 * Checks how text typed into the dialog's three parameter fields becomes parameter values, status
 * texts and field marks. A fake window holds the field texts and records what the dialog writes,
 * so each test puts text into its map, calls onParameterFieldChanged for that field and then reads
 * back the parameters, the status lines and the mark. One table drives the single-field cases; the
 * separate tests cover sequences of edits, starting tooltips, an id that is no parameter field,
 * and the number format used in the tooltips.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/control_ids.h"
#include "app/main_dialog.h"
#include "fake_window_system.h"

namespace kintrace {
namespace {

using testing::FakeWindowSystem;

// A row describes one of three outcomes. Accepted: "0.5" gives 0.5, an echo and no mark. Accepted
// but marked: "-1" gives -1 and an echo, with a tooltip about the range. Rejected: "abc" leaves
// the start value, empties the echo and puts an error in the main line. Text after a blank or
// comma is only marked, so "0.5 and more" gives 0.5, while "0.5abc" is rejected.
struct FieldCase {
  const char* name;
  int fieldId;
  std::string typed;
  // For rejected text this is the field's start value (0, 0.000001 or 0.3), because each case runs
  // on a new dialog.
  double expectedValue;      // the field's parameter afterwards
  std::string expectedEcho;  // the field's echo line afterwards
  // Filled for rejected text only; a value that is accepted but marked leaves this line empty.
  std::string expectedMain;  // status line 1013 afterwards
  // The field is marked for a look, and its tooltip starts so (empty: not marked; the tooltip is
  // then what the parameter does).
  std::string markStart;
};

// Any id other than the first two falls through to the co-expression threshold, so a further field
// needs its own branch here or its cases would check the wrong parameter.
double parameterOf(const InferenceParameters& p, int fieldId) {
  if (fieldId == kLambdaField) return p.lambda;
  if (fieldId == kLinkThresholdField) return p.linkStrengthThreshold;
  return p.coexpressionThreshold;
}

// Both thresholds echo on the path status line; only Lambda has a line of its own.
int echoLineOf(int fieldId) { return fieldId == kLambdaField ? kLambdaStatusLine : kPathStatusLine; }

class ParameterFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Must stay above the case table: objects at namespace scope in one source file are initialised in
// order, and the table's rows concatenate this string.
const std::string kNotANumber = "Not a number; the run uses ";

// The echoes carry the field's label and the value in the shortest form that reads back as the
// same double.
const FieldCase kFieldCases[] = {
    {"LambdaHalf", kLambdaField, "0.5", 0.5, "Lambda: 0.5", "", ""},
    {"LambdaMinusOne", kLambdaField, "-1", -1.0, "Lambda: -1", "", "Lambda -1 is below 0"},
    {"LambdaLetters", kLambdaField, "abc", 0.0, "", "The input of Lambda is not proper!",
     kNotANumber + "0.000000000000000E+000"},
    {"LambdaNumberThenLetters", kLambdaField, "0.5abc", 0.0, "",
     "The input of Lambda is not proper!", kNotANumber + "0.000000000000000E+000"},
    {"LambdaNumberBlankWords", kLambdaField, "0.5 and more", 0.5, "Lambda: 0.5", "",
     "The text \"and more\" after the number is not read; the run uses 0.5."},
    {"LinkThresholdEmptied", kLinkThresholdField, "", 0.000001, "",
     "The input of threshold is not proper!", kNotANumber + "1.000000000000000E-006"},
    {"LinkThresholdBlanks", kLinkThresholdField, "    ", 0.000001, "",
     "The input of threshold is not proper!", kNotANumber + "1.000000000000000E-006"},
    {"LinkThresholdWholeNumber", kLinkThresholdField, "3", 3.0, "Link threshold: 3", "", ""},
    {"LinkThresholdNegative", kLinkThresholdField, "-1e-3", -0.001, "Link threshold: -0.001", "",
     "link threshold -0.001 is below 0"},
    {"CoexpressionFortranExponent", kCoexpressionField, "1D-2", 0.01,
     "Co-expression threshold: 0.01", "", ""},
    {"CoexpressionOne", kCoexpressionField, "1", 1.0, "Co-expression threshold: 1", "", ""},
    {"CoexpressionSeven", kCoexpressionField, "7", 7.0, "Co-expression threshold: 7", "",
     "co-expression threshold 7 is outside 0 to 1"},
    {"CoexpressionCommaList", kCoexpressionField, "0.25, 7", 0.25,
     "Co-expression threshold: 0.25", "",
     "The text \", 7\" after the number is not read; the run uses 0.25."},
    {"CoexpressionLeadingComma", kCoexpressionField, ",7", 0.3, "",
     "The input of threshold is not proper!", kNotANumber + "0.300000000000000"},
    // 250 blanks, then a number cut after "0.1234" by the 256-character limit.
    {"LongTextCutAt256", kCoexpressionField, std::string(250, ' ') + "0.1234567" +
                                                 std::string(41, '9'),
     0.1234, "Co-expression threshold: 0.1234", "", ""},
    // Anything past the first 256 characters is not read, even if it would be invalid.
    {"LongTextTailIgnored", kLambdaField, "2" + std::string(255, ' ') + "abc", 2.0, "Lambda: 2",
     "", ""},
};

// Runs one row from typed text to parameter, echo, main line and mark, then checks that the edit
// did not leak into the other two parameters.
TEST_P(ParameterFieldTest, TakesValidTextAndRejectsInvalidText) {
  const FieldCase& c = GetParam();
  FakeWindowSystem window;
  MainDialog dialog(window);
  window.dialog = &dialog;
  dialog.showInitialFieldTexts();
  // Taken before the edit, since an accepted, unmarked value must leave exactly this tooltip in
  // place.
  const std::string purpose = window.fieldMarks[c.fieldId].tooltip;
  EXPECT_FALSE(window.fieldMarks[c.fieldId].invalid);
  // Writing to the map does not notify the dialog, so the call below stands in for the change
  // event.
  window.fieldTexts[c.fieldId] = c.typed;

  dialog.onParameterFieldChanged(c.fieldId);

  EXPECT_DOUBLE_EQ(parameterOf(dialog.parameters(), c.fieldId), c.expectedValue);
  EXPECT_EQ(window.text(echoLineOf(c.fieldId)), c.expectedEcho);
  EXPECT_EQ(window.text(kMainStatusLine), c.expectedMain);
  ASSERT_EQ(window.fieldMarks.count(c.fieldId), 1u);
  const FakeWindowSystem::FieldMark& mark = window.fieldMarks[c.fieldId];
  // A mark does not imply rejection: "7" for co-expression is marked, yet the parameter check
  // above expects 7.
  EXPECT_EQ(mark.invalid, !c.markStart.empty());
  if (c.markStart.empty()) {
    EXPECT_EQ(mark.tooltip, purpose);
  } else {
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    EXPECT_EQ(mark.tooltip.rfind(c.markStart, 0), 0u) << mark.tooltip;
  }
  // The other parameters keep their start values.
  const InferenceParameters defaults;
  // Exact comparison is right here, as untouched parameters must equal the defaults and no parsing
  // is involved.
  for (int other : {kLambdaField, kLinkThresholdField, kCoexpressionField}) {
    if (other != c.fieldId) {
      EXPECT_EQ(parameterOf(dialog.parameters(), other), parameterOf(defaults, other));
    }
  }
}

// The row's name becomes part of the test's name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ParameterFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The second echo replaces the first on the shared line, while 0.002 and 0.4 must both survive in
// their own parameters.
TEST(ParameterFields, ThresholdsShareTheEchoLineAndBothKeepTheirValues) {
  FakeWindowSystem window;
  MainDialog dialog(window);
  window.fieldTexts[kLinkThresholdField] = "2e-3";
  dialog.onParameterFieldChanged(kLinkThresholdField);
  EXPECT_EQ(window.text(kPathStatusLine), "Link threshold: 0.002");

  window.fieldTexts[kCoexpressionField] = "0.4";
  dialog.onParameterFieldChanged(kCoexpressionField);
  EXPECT_EQ(window.text(kPathStatusLine), "Co-expression threshold: 0.4");
  EXPECT_DOUBLE_EQ(dialog.parameters().linkStrengthThreshold, 0.002);
  EXPECT_DOUBLE_EQ(dialog.parameters().coexpressionThreshold, 0.4);
}

// Starts from an accepted 0.75 rather than the default 0, which tells keeping the last valid value
// apart from resetting to the start value.
TEST(ParameterFields, InvalidTextKeepsTheLastValidValueAndClearsTheEcho) {
  FakeWindowSystem window;
  MainDialog dialog(window);
  window.fieldTexts[kLambdaField] = "0.75";
  dialog.onParameterFieldChanged(kLambdaField);
  window.fieldTexts[kLambdaField] = "";  // the field emptied while a new number is typed
  dialog.onParameterFieldChanged(kLambdaField);
  EXPECT_DOUBLE_EQ(dialog.parameters().lambda, 0.75);
  EXPECT_EQ(window.text(kLambdaStatusLine), "");
  EXPECT_EQ(window.text(kMainStatusLine), "The input of Lambda is not proper!");
  EXPECT_TRUE(window.fieldMarks[kLambdaField].invalid);
  EXPECT_EQ(window.fieldMarks[kLambdaField].tooltip, "Not a number; the run uses 0.750000000000000");

  // A valid number after a rejected one must take the mark away again.
  window.fieldTexts[kLambdaField] = "0.25";
  dialog.onParameterFieldChanged(kLambdaField);
  EXPECT_FALSE(window.fieldMarks[kLambdaField].invalid);
}

// Each field's tooltip says what its parameter does, and the three say different things.
TEST(ParameterFields, EachFieldStartsWithItsOwnPurposeAsTooltip) {
  FakeWindowSystem window;
  MainDialog dialog(window);
  dialog.showInitialFieldTexts();
  const std::pair<int, const char*> fields[] = {{kLambdaField, "Lambda"},
                                                {kLinkThresholdField, "Link strength threshold"},
                                                {kCoexpressionField, "Co-expression threshold"}};
  for (const auto& [id, name] : fields) {
    EXPECT_FALSE(window.fieldMarks[id].invalid) << name;
    EXPECT_EQ(window.fieldMarks[id].tooltip.rfind(name, 0), 0u) << window.fieldMarks[id].tooltip;
  }
}

// The text "5" would be a valid number, so the absence of writes comes from the id and not from
// the text.
TEST(ParameterFields, UnknownIdChangesNothing) {
  FakeWindowSystem window;
  MainDialog dialog(window);
  window.fieldTexts[kInferButton] = "5";
  dialog.onParameterFieldChanged(kInferButton);
  EXPECT_TRUE(window.textWrites.empty());
}

// Plain form shows 15 significant digits: 5.0 has one before the point and 14 after, and
// 999999999999999 uses all 15 before it, leaving a bare point at the end. Zero and 0.000001 take
// the exponent form, with 15 decimals and a three-digit exponent.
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
