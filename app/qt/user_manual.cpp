/*
 * Finds the program's manual on disk and shows it in a single help window. The candidate paths are
 * tried in order, and the same list serves the message shown when none of them is a file. The
 * window is built on the first call, or after it was closed and destroyed; otherwise it is used
 * again and the page is loaded anew.
 */
#include "app_qt/user_manual.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kintrace {

QStringList userManualCandidates(const QString& programFolder) {
  const QDir installed(QDir(programFolder).absoluteFilePath(QStringLiteral("../share/doc/kintrace")));
  const QDir source(QStringLiteral(KINTRACE_SOURCE_DIR));
  // The order decides: the first existing file wins, so an installed copy goes before the source
  // tree and the manual before the README of the same place.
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

QWidget* openUserManual(QWidget* parent) {
  const QString programFolder = QCoreApplication::applicationDirPath();
  const QString path = userManualPath(programFolder);
  if (path.isEmpty()) {
    QMessageBox::information(parent, QStringLiteral("Kintrace manual"),
                             QStringLiteral("The manual was not found. Looked for:\n") +
                                 userManualCandidates(programFolder).join(QLatin1Char('\n')));
    return nullptr;
  }
  // One help window for the program; it outlives the window that opened it.
  static QPointer<QWidget> help;
  if (help == nullptr) {
    help = new QWidget(nullptr, Qt::Window);
    // Closing destroys the window, and the QPointer then turns null by itself, which makes a later
    // call build a new one.
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setObjectName(QStringLiteral("manualWindow"));
    help->setWindowTitle(QStringLiteral("Kintrace manual"));
    auto* layout = new QVBoxLayout(help);
    auto* browser = new QTextBrowser(help);
    browser->setObjectName(QStringLiteral("manualBrowser"));
    // Links to other pages of the manual open here; links to the web in the desktop's browser.
    browser->setOpenExternalLinks(true);
    layout->addWidget(browser);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), help);
    QObject::connect(close, &QShortcut::activated, help, &QWidget::close);
    const QFontMetrics metrics(help->font());
    help->resize(metrics.averageCharWidth() * 100, metrics.height() * 40);
  }
  // The lookup by name also serves a window built by an earlier call, so this name must match the
  // one set above.
  auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("manualBrowser"));
  browser->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
  help->show();
  help->raise();
  help->activateWindow();
  return help;
}

}  // namespace kintrace
