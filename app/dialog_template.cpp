#include "app/dialog_template.h"

namespace kintrace {
namespace {

// a × b / c rounded to the nearest integer, halves away from zero (c > 0).
int multiplyDivideRounded(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  const long long rounded = product >= 0 ? (product + half) / c : (product - half) / c;
  return static_cast<int>(rounded);
}

}  // namespace

DialogBaseUnits baseUnitsFromFont(int alphabetWidth, int fontHeight) {
  return {(alphabetWidth / 26 + 1) / 2, fontHeight};
}

int dialogUnitsToPixelsX(int dialogUnits, const DialogBaseUnits& base) {
  return multiplyDivideRounded(dialogUnits, base.averageCharWidth, 4);
}

int dialogUnitsToPixelsY(int dialogUnits, const DialogBaseUnits& base) {
  return multiplyDivideRounded(dialogUnits, base.charHeight, 8);
}

}  // namespace kintrace
