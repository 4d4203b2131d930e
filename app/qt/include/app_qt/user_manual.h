#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kintrace {

// Where the manual is looked for, in order: the installed documentation (share/doc/kintrace
// beside the program's prefix: manual.md, then README.md), then the source tree the program was
// built from (docs/manual.md, then README.md), for a program run from its build folder.
QStringList userManualCandidates(const QString& programFolder);

// The first candidate that exists, or an empty text.
QString userManualPath(const QString& programFolder);

// Opens the manual with the desktop's viewer for its type; when there is none, or the desktop
// cannot open it, tells the user where it was looked for.
void openUserManual(QWidget* parent);

}  // namespace kintrace
