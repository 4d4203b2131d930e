// The window program: starts into the main window and ends when the window is closed by Exit.

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstring>

#include "app_qt/qt_main_window.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);

  // Hidden option for the documentation: --screenshot FILE saves a picture of the window once it
  // is shown and ends the program.
  const char* screenshotFile = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshotFile = argv[i + 1];
  }

  kintrace::QtMainWindow window;
  QObject::connect(&window, &kintrace::QtMainWindow::quitRequested, &application,
                   [](int exitCode) { QApplication::exit(exitCode); });
  window.show();

  if (screenshotFile != nullptr) {
    QTimer::singleShot(300, &window, [&window, screenshotFile] {
      const bool saved = window.grab().save(QString::fromLocal8Bit(screenshotFile));
      QApplication::exit(saved ? 0 : 1);
    });
  }
  return QApplication::exec();
}
