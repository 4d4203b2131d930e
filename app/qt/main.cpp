// The window program: starts into the main window and ends when the window is closed by Exit.
// `kintrace DATAFILE` chooses the data file at once, as Open would.

#include <QApplication>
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
#include "output/standard_streams.h"

namespace {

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

  // Hidden options for the documentation: --screenshot FILE saves a picture of the window once it
  // is shown and ends the program; --results-screenshot FILE runs Infer on the data file and saves
  // a picture of the results window (its network tab) once the run has finished.
  QString screenshotFile;
  QString resultsScreenshotFile;
  QString dataFile;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QStringLiteral("--screenshot") && i + 1 < arguments.size()) {
      screenshotFile = arguments[++i];
    } else if (arguments[i] == QStringLiteral("--results-screenshot") && i + 1 < arguments.size()) {
      resultsScreenshotFile = arguments[++i];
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
    QTimer::singleShot(300, &window, [&window] { window.logic().onInferClicked(); });
  }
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
    status = runWindow(argc, argv);
  } catch (...) {
    reportFatal(describeCurrentException());
  }
  return kintrace::exitStatusAfterFlush(status, "kintrace");
}
