// The window program: starts into the main window and ends when the window is closed by Exit.
// `kintrace DATAFILE` chooses the data file at once, as Open would; `kintrace --results FOLDER`
// opens an earlier run's results. `kintrace --help` and
// `kintrace --version` print and end before any window (or display connection) is made.

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "app_qt/qt_main_window.h"
#include "app_qt/qt_results_window.h"
#include "kintrace_version.h"
#include "output/standard_streams.h"

namespace {

// The name the desktop entry, the icon theme and the metainfo share.
constexpr const char* kApplicationId = "io.github.kintrace.Kintrace";

constexpr const char* kUsage =
    "Usage: kintrace [OPTIONS] [DATAFILE]\n"
    "\n"
    "Kintrace's window: infers a gene regulatory network from several time courses at once.\n"
    "\n"
    "Positionals:\n"
    "  DATAFILE       the data file to open at start, as Open would\n"
    "\n"
    "Options:\n"
    "  -h,--help      Print this help message and exit\n"
    "  --version      Display program version information and exit\n"
    "  --results FOLDER\n"
    "                 Open the results of an earlier run in FOLDER at start\n"
    "\n"
    "The window also takes the options of Qt's window system (such as -platform NAME).\n";

// --help or --version, answered on stdout before the window system starts. Returns true when one
// was given (and answered); the program then ends with status 0. Arguments after "--" are data
// file names, never options.
bool answerInformationOption(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("kintrace " KINTRACE_VERSION "\n" KINTRACE_LICENSE_NOTICE "\n", stdout);
      return true;
    }
  }
  return false;
}

// What stopped the program, for the message; called inside a catch block.
std::string describeCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "memory exhausted";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an unexpected error";
  }
}

// Shows why the program ends: on stderr always, and in a message box when one can be shown.
void reportFatal(const std::string& reason) {
  std::fprintf(stderr, "kintrace: %s\n", reason.c_str());
  try {
    if (QApplication::instance() != nullptr) {
      QMessageBox::critical(nullptr, QStringLiteral("Error"),
                            QStringLiteral("Kintrace stops: ") + QString::fromStdString(reason));
    }
  } catch (...) {
    // The message on stderr stands.
  }
}

// An exception thrown by an event handler is caught here, where Qt dispatches every event, instead
// of unwinding through Qt (which would abort): it is reported and the program ends with status 1.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      reportFatal(describeCurrentException());
      QApplication::exit(1);
      return false;
    }
  }
};

int runWindow(int argc, char* argv[]) {
  GuardedApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kintrace"));
  QApplication::setApplicationVersion(QStringLiteral(KINTRACE_VERSION));
  // The task bar and window manager find the desktop entry, and with it the name and icon, by
  // this name. The icon comes from the installed icon theme, else from the copy built in.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
  QApplication::setWindowIcon(QIcon::fromTheme(
      QString::fromLatin1(kApplicationId),
      QIcon(QStringLiteral(":/icons/io.github.kintrace.Kintrace.svg"))));

  // Hidden options for the documentation: --screenshot FILE saves a picture of the window once it
  // is shown and ends the program; --results-screenshot FILE runs Infer on the data file and saves
  // a picture of the results window (its network tab) once the run has finished.
  QString screenshotFile;
  QString resultsScreenshotFile;
  QString resultsFolder;
  QString dataFile;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QStringLiteral("--screenshot") && i + 1 < arguments.size()) {
      screenshotFile = arguments[++i];
    } else if (arguments[i] == QStringLiteral("--results-screenshot") && i + 1 < arguments.size()) {
      resultsScreenshotFile = arguments[++i];
    } else if (arguments[i] == QStringLiteral("--results") && i + 1 < arguments.size()) {
      resultsFolder = arguments[++i];
    } else if (arguments[i].startsWith(QStringLiteral("--results="))) {
      resultsFolder = arguments[i].mid(static_cast<qsizetype>(sizeof "--results=") - 1);
    } else if (arguments[i] == QStringLiteral("--")) {
      if (dataFile.isEmpty() && i + 1 < arguments.size()) dataFile = arguments[i + 1];
      break;
    } else if (dataFile.isEmpty()) {
      dataFile = arguments[i];
    }
  }

  kintrace::QtMainWindow window;
  QObject::connect(&window, &kintrace::QtMainWindow::quitRequested, &application,
                   [](int exitCode) { QApplication::exit(exitCode); });
  window.show();
  if (!dataFile.isEmpty()) window.logic().onDataFileChosen(dataFile.toStdString());

  if (!screenshotFile.isEmpty()) {
    QTimer::singleShot(300, &window, [&window, screenshotFile] {
      const bool saved = window.grab().save(screenshotFile);
      QApplication::exit(saved ? 0 : 1);
    });
  }
  if (!resultsScreenshotFile.isEmpty()) {
    QObject::connect(&window, &kintrace::QtMainWindow::runFinished, &window,
                     [&window, resultsScreenshotFile] {
                       if (window.resultsWindow() == nullptr) QApplication::exit(1);
                     });
    QObject::connect(&window, &kintrace::QtMainWindow::resultsShown, &window,
                     [&window, resultsScreenshotFile] {
                       QTimer::singleShot(500, &window, [&window, resultsScreenshotFile] {
                         const bool saved =
                             window.resultsWindow()->grab().save(resultsScreenshotFile);
                         QApplication::exit(saved ? 0 : 1);
                       });
                     });
    // With --results the picture is of that folder's results; otherwise of a run made now.
    if (resultsFolder.isEmpty()) {
      QTimer::singleShot(300, &window, [&window] { window.logic().onInferClicked(); });
    }
  }
  // The results window opens over the main window; a folder that cannot be opened is said so in
  // a message box and the main status line.
  if (!resultsFolder.isEmpty()) window.logic().openResultsFolder(resultsFolder.toStdString());
  return QApplication::exec();
}

}  // namespace

// Whatever escapes (memory exhausted, a resource the system refuses...) ends the program with a
// message and status 1 instead of an abort. A status of success also needs stdout and stderr
// written.
int main(int argc, char* argv[]) {
  kintrace::guardStandardDescriptors();
  int status = 1;
  try {
    status = answerInformationOption(argc, argv) ? 0 : runWindow(argc, argv);
  } catch (...) {
    reportFatal(describeCurrentException());
  }
  return kintrace::exitStatusAfterFlush(status, "kintrace");
}
