#pragma once

#include <array>
#include <string_view>

#include "app/control_ids.h"

namespace kintrace {

// Layout of the main window in dialog units. A dialog unit is a quarter of the dialog font's
// average character width horizontally and an eighth of its height vertically, so the window
// scales with its font.

enum class ControlKind { PushButton, EditField, StaticText, CheckBox, NumberField, Choice };

struct ControlTemplate {
  int id;
  ControlKind kind;
  std::string_view text;  // "&" marks the mnemonic of a button
  int x, y, width, height;
  bool defaultButton;     // drawn as the default push button
};

struct DialogTemplate {
  int x, y, width, height;
};

inline constexpr DialogTemplate kMainDialogTemplate{40, 40, 344, 169};

// The controls in Tab order. Static texts take no focus.
inline constexpr std::array<ControlTemplate, 13> kMainDialogControls{{
    {kOpenButton, ControlKind::PushButton, "&Open", 263, 4, 50, 14, true},
    {kAboutButton, ControlKind::PushButton, "&About", 264, 28, 50, 14, true},
    {kExitButton, ControlKind::PushButton, "E&xit", 265, 113, 50, 14, false},
    {kPathStatusLine, ControlKind::StaticText, "", 9, 113, 215, 8, false},
    {kLambdaField, ControlKind::EditField, "", 113, 10, 54, 13, false},
    {kLambdaStatusLine, ControlKind::StaticText, "", 9, 139, 212, 8, false},
    {kMainStatusLine, ControlKind::StaticText, "", 9, 94, 214, 8, false},
    {kLambdaLabel, ControlKind::StaticText, "Lambda:", 6, 15, 62, 16, false},
    {kInferButton, ControlKind::PushButton, "&Infer", 265, 58, 50, 33, false},
    {kLinkThresholdField, ControlKind::EditField, "", 113, 31, 54, 13, false},
    {kLinkThresholdLabel, ControlKind::StaticText, "Link Strength Threshold:", 5, 33, 96, 16, false},
    {kCoexpressionField, ControlKind::EditField, "", 114, 58, 54, 13, false},
    {kCoexpressionLabel, ControlKind::StaticText, "Co-expression Threshold:", 5, 60, 99, 16, false},
}};

// Controls placed in the free space of the template: the output folder under the parameter
// fields, Results between Infer and Exit, the subfolder and stability choices under the main
// status line and, under them, the thread count, the solver and Open results. They follow the
// template's controls in Tab order.
inline constexpr std::array<ControlTemplate, 11> kAddedControls{{
    {kOutputFolderLabel, ControlKind::StaticText, "Output folder:", 6, 78, 52, 10, false},
    {kOutputFolderField, ControlKind::EditField, "", 60, 76, 142, 13, false},
    {kBrowseButton, ControlKind::PushButton, "&Browse...", 205, 76, 48, 13, false},
    {kResultsButton, ControlKind::PushButton, "&Results", 265, 95, 50, 14, false},
    {kSubfolderPerRunBox, ControlKind::CheckBox, "Ne&w subfolder for each run", 9, 104, 120, 10,
     false},
    {kStabilityBox, ControlKind::CheckBox, "Leave-one-out s&tability", 135, 104, 110, 10, false},
    {kThreadsLabel, ControlKind::StaticText, "T&hreads:", 9, 120, 30, 10, false},
    {kThreadsField, ControlKind::NumberField, "", 40, 118, 32, 13, false},
    {kSolverLabel, ControlKind::StaticText, "Sol&ver:", 80, 120, 28, 10, false},
    {kSolverField, ControlKind::Choice, "", 108, 118, 62, 13, false},
    {kOpenResultsButton, ControlKind::PushButton, "Open res&ults...", 185, 118, 68, 13, false},
}};

// A font's dialog base units in pixels: its average character width and its height.
struct DialogBaseUnits {
  int averageCharWidth;
  int charHeight;
};

// Base units of a font from the width in pixels of the 52 letters "A".."Z" "a".."z" set in it and
// from its height: the average width is half the per-pair width, rounded.
DialogBaseUnits baseUnitsFromFont(int alphabetWidth, int fontHeight);

// Dialog units to pixels, rounded to the nearest pixel (halves away from zero).
int dialogUnitsToPixelsX(int dialogUnits, const DialogBaseUnits& base);
int dialogUnitsToPixelsY(int dialogUnits, const DialogBaseUnits& base);

}  // namespace kintrace
