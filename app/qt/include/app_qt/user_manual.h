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

// Shows the manual rendered (its Markdown, with its pictures and its links to the other pages) in
// a help window of its own, one for the whole program, brought to the front when it is open
// already; when no manual is found, tells the user where it was looked for. Returns the help
// window, or null when there is no manual.
QWidget* openUserManual(QWidget* parent);

}  // namespace kintrace
