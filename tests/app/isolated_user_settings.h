#pragma once
// Keeps the settings of the user running the tests (remembered window sizes, recent files, last
// folders, the file dialogs' history) out of a Qt test: every QSettings of the user scope lives in
// a temporary folder for as long as this object does.
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kintrace::testing {

class IsolatedUserSettings {
 public:
  IsolatedUserSettings() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
  }
  bool isValid() const { return folder_.isValid(); }

 private:
  QTemporaryDir folder_;
};

}  // namespace kintrace::testing
