#include "app_qt/user_manual.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace kintrace {

QStringList userManualCandidates(const QString& programFolder) {
  const QDir installed(QDir(programFolder).absoluteFilePath(QStringLiteral("../share/doc/kintrace")));
  const QDir source(QStringLiteral(KINTRACE_SOURCE_DIR));
  return {QDir::cleanPath(installed.absoluteFilePath(QStringLiteral("manual.md"))),
          QDir::cleanPath(installed.absoluteFilePath(QStringLiteral("README.md"))),
          QDir::cleanPath(source.absoluteFilePath(QStringLiteral("docs/manual.md"))),
          QDir::cleanPath(source.absoluteFilePath(QStringLiteral("README.md")))};
}

QString userManualPath(const QString& programFolder) {
  for (const QString& candidate : userManualCandidates(programFolder)) {
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return {};
}

void openUserManual(QWidget* parent) {
  const QString programFolder = QCoreApplication::applicationDirPath();
  const QString path = userManualPath(programFolder);
  if (!path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
  const QString text =
      path.isEmpty()
          ? QStringLiteral("The manual was not found. Looked for:\n") +
                userManualCandidates(programFolder).join(QLatin1Char('\n'))
          : QStringLiteral("The manual %1 could not be opened: no program to show it.").arg(path);
  QMessageBox::information(parent, QStringLiteral("Kintrace manual"), text);
}

}  // namespace kintrace
