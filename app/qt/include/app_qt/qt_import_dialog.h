#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "interchange/table_files_import.h"
#include "interchange/time_course_import.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kintrace {

// The import dialog: turns one or more tables of time courses (tab- or comma-separated) into a
// data file by the rules of the command line's import. The user lists the tables, says where the
// times come from (a time column or one list of times for every course), which columns are input
// rows, the values' scale with an optional floor, the constant input row, an optional cut into
// courses of so many rows and an optional table of prior links. The preview under the choices shows the time courses found, or the
// first error with its table, line and column, and is renewed on every change. "Write data
// file..." asks where and writes the file; the dialog then closes as accepted.
class QtImportDialog : public QDialog {
  Q_OBJECT

 public:
  // Asks for the data file to write, starting at `suggested`; nothing on cancel. Replaceable for
  // tests.
  using SaveChooser = std::function<std::optional<QString>(QWidget* owner, const QString& suggested)>;

  explicit QtImportDialog(const QStringList& tables, QWidget* parent = nullptr);

  void setSaveChooser(SaveChooser chooser) { saveChooser_ = std::move(chooser); }

  // The choices as they stand (the floor field's text that is not a number counts as no floor
  // and is reported in the preview).
  interchange::TableImportRequest request() const;
  // The preview's text: the lines of the time courses found, or the error.
  QString previewText() const;
  // The error that keeps the tables from importing, or an empty text.
  QString problemText() const;
  // Whether the tables import as they stand (Write is enabled only then).
  bool importable() const { return importable_; }
  // The data file written, once the dialog has been accepted.
  const QString& writtenFile() const { return writtenFile_; }

  // The controls, for tests and for the window that opens the dialog.
  QListWidget* tableList() const { return tables_; }
  QRadioButton* timeColumnChoice() const { return useTimeColumn_; }
  QRadioButton* timesChoice() const { return useTimes_; }
  QLineEdit* timeColumnField() const { return timeColumn_; }
  QLineEdit* timesField() const { return times_; }
  QLineEdit* inputColumnsField() const { return inputs_; }
  QComboBox* scaleChoice() const { return scale_; }
  QLineEdit* floorField() const { return floor_; }
  QComboBox* constantInputChoice() const { return constantInput_; }
  QSpinBox* rowsPerCourseField() const { return rowsPerCourse_; }
  QLineEdit* priorField() const { return prior_; }
  QPushButton* writeButton() const { return write_; }

 public slots:
  // Reads the tables with the current choices and renews the preview.
  void refreshPreview();
  // Asks where to write and writes the data file; on success the dialog is accepted.
  void writeDataFile();

 private:
  void addTables();
  void removeSelectedTables();

  QListWidget* tables_ = nullptr;
  QRadioButton* useTimeColumn_ = nullptr;
  QRadioButton* useTimes_ = nullptr;
  QLineEdit* timeColumn_ = nullptr;
  QLineEdit* times_ = nullptr;
  QLineEdit* inputs_ = nullptr;
  QComboBox* scale_ = nullptr;
  QLineEdit* floor_ = nullptr;
  QComboBox* constantInput_ = nullptr;
  QSpinBox* rowsPerCourse_ = nullptr;
  QLineEdit* prior_ = nullptr;
  QPlainTextEdit* preview_ = nullptr;
  QLabel* problem_ = nullptr;
  QPushButton* write_ = nullptr;

  SaveChooser saveChooser_;
  bool importable_ = false;
  bool floorUnreadable_ = false;
  interchange::ImportedTimeCourses data_;
  QString writtenFile_;
};

}  // namespace kintrace
