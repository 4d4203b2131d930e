/*
 * Lets the user turn tables of time courses into one data file and shows beforehand what would be
 * written. The constructor builds the fields and connects their change signals to refreshPreview,
 * which gathers the choices with request(), imports the tables into data_ and shows either a
 * preview or the first problem. importable_ records whether data_ holds a finished import, and the
 * write button follows it. writeDataFile refreshes once more, asks for a target through
 * saveChooser_, writes data_ and closes the dialog once the write has succeeded.
 */
#include "app_qt/qt_import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/free_form_real.h"
#include "app/table_import_preview.h"
#include "engine/text_input.h"
#include "interchange/data_file_writer.h"

namespace kintrace {
namespace {

using interchange::ConstantInput;
using interchange::ValueScale;

// Returns nothing when the user cancels, which writeDataFile takes as staying in the import
// dialog.
std::optional<QString> chooseWithSaveDialog(QWidget* owner, const QString& suggested) {
  QFileDialog dialog(owner, QStringLiteral("Write the data file"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QStringLiteral("Multiple Gene Expression Data Files (*.dat)"),
                         QStringLiteral("All files (*)")});
  dialog.setDefaultSuffix(QStringLiteral("dat"));
  // The suggestion is a full path, so it sets the starting folder as well as the name.
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

}  // namespace

// Fills the widgets before the fields' change signals are connected, so that building them does
// not start previews half way through. The single refreshPreview at the end then shows the state
// for the tables passed in.
QtImportDialog::QtImportDialog(const QStringList& tables, QWidget* parent)
    : QDialog(parent), saveChooser_(chooseWithSaveDialog) {
  setWindowTitle(QStringLiteral("Import time-course tables"));

  tables_ = new QListWidget(this);
  tables_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tables_->addItems(tables);
  tables_->setToolTip(QStringLiteral(
      "Tab- or comma-separated tables: a header row of names, one row per time point; blank "
      "lines separate several time courses in one table. Every table holds the same genes."));
  auto* add = new QPushButton(QStringLiteral("&Add tables..."), this);
  auto* remove = new QPushButton(QStringLiteral("Re&move"), this);
  auto* tableButtons = new QVBoxLayout;
  tableButtons->addWidget(add);
  tableButtons->addWidget(remove);
  tableButtons->addStretch();
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(tables_, 1);
  tableRow->addLayout(tableButtons);

  useTimeColumn_ = new QRadioButton(QStringLiteral("Time &column:"), this);
  useTimes_ = new QRadioButton(QStringLiteral("&Times:"), this);
  // Both radio buttons have the same parent, so Qt keeps them exclusive: checking one unchecks the
  // other.
  useTimeColumn_->setChecked(true);
  timeColumn_ = new QLineEdit(QStringLiteral("Time"), this);
  timeColumn_->setToolTip(QStringLiteral("Name of the column of sampling times (any case)"));
  times_ = new QLineEdit(this);
  times_->setPlaceholderText(QStringLiteral("0:50:1000 or 0, 10, 30, 60"));
  times_->setToolTip(QStringLiteral(
      "Sampling times for tables without a time column: start:step:stop or a list; every time "
      "course takes these times"));
  inputs_ = new QLineEdit(this);
  inputs_->setPlaceholderText(QStringLiteral("none"));
  inputs_->setToolTip(QStringLiteral(
      "Columns that are input rows, separated by commas (written after the genes, as they stand)"));
  scale_ = new QComboBox(this);
  // request() reads this choice by index, 0 for linear and 1 for Log2, so the order of the two
  // items must stay in step with it.
  scale_->addItem(QStringLiteral("Linear: write the base-2 logarithm of each value"));
  scale_->addItem(QStringLiteral("Log2: the values already are base-2 logarithms"));
  floor_ = new QLineEdit(this);
  floor_->setPlaceholderText(QStringLiteral("none"));
  floor_->setToolTip(QStringLiteral(
      "Linear scale: values from 0 up to this (e.g. 5e-8) are raised to it before the logarithm, "
      "so that measured zeros have one"));
  constantInput_ = new QComboBox(this);
  // The order must match kConstantInputs in request(), which maps index 0, 1 or 2 to its value.
  constantInput_->addItem(QStringLiteral("Only when no column is an input row"));
  constantInput_->addItem(QStringLiteral("Always, after the input columns"));
  constantInput_->addItem(QStringLiteral("Never"));
  constantInput_->setToolTip(QStringLiteral(
      "A constant input row (0 at every point, that is 2^0 = 1) lets every gene be treated alike"));
  rowsPerCourse_ = new QSpinBox(this);
  rowsPerCourse_->setRange(0, 1000000);
  // A spin box shows this text in place of its minimum, so the field reads "not cut" at 0.
  rowsPerCourse_->setSpecialValueText(QStringLiteral("not cut"));
  rowsPerCourse_->setToolTip(
      QStringLiteral("Cut each run of rows into time courses of this many rows"));

  prior_ = new QLineEdit(this);
  prior_->setPlaceholderText(QStringLiteral("none fixed"));
  prior_->setToolTip(QStringLiteral(
      "Table of prior links: gene names as header, rows = target, columns = regulator; non-zero "
      "entries fix a link"));
  auto* choosePrior = new QPushButton(QStringLiteral("C&hoose..."), this);
  auto* priorRow = new QHBoxLayout;
  priorRow->addWidget(prior_, 1);
  priorRow->addWidget(choosePrior);
  connect(choosePrior, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Table of prior links"), QString(),
        QStringLiteral("Tables (*.tsv *.csv *.txt);;All files (*)"));
    // An empty name means that the file dialog was cancelled; the field then keeps its text.
    if (!chosen.isEmpty()) prior_->setText(chosen);
  });

  auto* form = new QFormLayout;
  form->addRow(useTimeColumn_, timeColumn_);
  form->addRow(useTimes_, times_);
  form->addRow(QStringLiteral("&Input columns:"), inputs_);
  form->addRow(QStringLiteral("&Scale:"), scale_);
  form->addRow(QStringLiteral("&Floor:"), floor_);
  form->addRow(QStringLiteral("C&onstant input row:"), constantInput_);
  form->addRow(QStringLiteral("&Rows per time course:"), rowsPerCourse_);
  form->addRow(QStringLiteral("&Prior links:"), priorRow);
  // The field of this row is a layout, which cannot take the focus, so the label's mnemonic is
  // pointed at the line edit inside it.
  if (auto* label = qobject_cast<QLabel*>(form->labelForField(priorRow))) label->setBuddy(prior_);
  for (QWidget* field : {static_cast<QWidget*>(inputs_), static_cast<QWidget*>(scale_),
                         static_cast<QWidget*>(floor_), static_cast<QWidget*>(constantInput_),
                         static_cast<QWidget*>(rowsPerCourse_)}) {
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(field))) label->setBuddy(field);
  }

  preview_ = new QPlainTextEdit(this);
  preview_->setReadOnly(true);
  preview_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  preview_->setMinimumHeight(140);
  problem_ = new QLabel(this);
  problem_->setWordWrap(true);
  problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  problem_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
  // Room for a two-line message at all times, so that the choices above do not move when one
  // appears or goes.
  problem_->setMinimumHeight(2 * problem_->fontMetrics().lineSpacing());
  problem_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* buttons = new QDialogButtonBox(this);
  write_ = buttons->addButton(QStringLiteral("&Write data file..."), QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Tables of time courses:"), this));
  layout->addLayout(tableRow);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("Preview:"), this));
  layout->addWidget(preview_, 1);
  layout->addWidget(problem_);
  layout->addWidget(buttons);

  connect(add, &QPushButton::clicked, this, &QtImportDialog::addTables);
  connect(remove, &QPushButton::clicked, this, &QtImportDialog::removeSelectedTables);
  // The write button leads to writeDataFile and not straight to accept(), so a cancelled save
  // dialog or a failed write leaves this dialog open with its choices intact.
  connect(buttons, &QDialogButtonBox::accepted, this, &QtImportDialog::writeDataFile);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  for (QLineEdit* field : {timeColumn_, times_, inputs_, floor_, prior_}) {
    // textChanged also reports texts set by the program, such as the path put in by the button for
    // prior links.
    connect(field, &QLineEdit::textChanged, this, &QtImportDialog::refreshPreview);
  }
  // One connection serves both radio buttons, because a switch in either direction toggles this
  // one.
  connect(useTimeColumn_, &QRadioButton::toggled, this, &QtImportDialog::refreshPreview);
  connect(scale_, &QComboBox::currentIndexChanged, this, &QtImportDialog::refreshPreview);
  connect(constantInput_, &QComboBox::currentIndexChanged, this, &QtImportDialog::refreshPreview);
  connect(rowsPerCourse_, &QSpinBox::valueChanged, this, &QtImportDialog::refreshPreview);
  // Typing times means using them.
  connect(times_, &QLineEdit::textEdited, this, [this] { useTimes_->setChecked(true); });
  connect(timeColumn_, &QLineEdit::textEdited, this, [this] { useTimeColumn_->setChecked(true); });
  resize(640, 560);
  refreshPreview();
}

// Collects the state of the widgets without reporting errors: an unusable floor is left out here,
// and refreshPreview turns its absence into a message.
interchange::TableImportRequest QtImportDialog::request() const {
  interchange::TableImportRequest request;
  for (int i = 0; i < tables_->count(); ++i) request.tables.push_back(tables_->item(i)->text().toStdString());
  request.timeColumn = timeColumn_->text().trimmed().toStdString();
  // The name of the time column is passed on in either case; the times are filled in when their
  // button is checked, and refreshPreview refuses that button with an empty field.
  if (useTimes_->isChecked()) request.times = times_->text().trimmed().toStdString();
  request.inputColumns = splitColumnList(inputs_->text().toStdString());
  request.scale = scale_->currentIndex() == 1 ? ValueScale::Log2 : ValueScale::Linear;
  const QString floorText = floor_->text().trimmed();
  if (!floorText.isEmpty()) {
    const std::optional<double> floor = parseFreeFormReal(floorText.toStdString());
    // A floor has to be finite and above 0. A text of "-1" or "0" therefore leaves the request's
    // floor as it was, which refreshPreview detects.
    if (floor && std::isfinite(*floor) && *floor > 0.0) request.floor = *floor;
  }
  static constexpr ConstantInput kConstantInputs[] = {
      ConstantInput::WhenNoInputColumns, ConstantInput::Always, ConstantInput::Never};
  // A combo box without a selection has index -1; the lower bound turns that into the first choice
  // instead of reading before the array.
  request.constantInput = kConstantInputs[std::max(0, constantInput_->currentIndex())];
  request.rowsPerCourse = rowsPerCourse_->value();
  request.prior = prior_->text().trimmed().toStdString();
  return request;
}

QString QtImportDialog::previewText() const { return preview_->toPlainText(); }

QString QtImportDialog::problemText() const { return problem_->text(); }

namespace {

// Why one of the files `request` names is not a regular file the dialog can read without
// blocking (regularFileProblem), or nothing.
std::optional<std::string> specialTableProblem(const interchange::TableImportRequest& request) {
  // A copy, so that the file of prior links can join the tables for one check; an empty prior
  // means that none was chosen.
  std::vector<std::string> paths = request.tables;
  if (!request.prior.empty()) paths.push_back(request.prior);
  for (const std::string& path : paths) {
    if (std::optional<std::string> problem = regularFileProblem(path)) return problem;
  }
  return std::nullopt;
}

}  // namespace

// Drops the old result first, so that a failed import cannot leave the data of earlier choices
// behind an enabled write button. The checks that need just the fields come before those that
// touch files, and the first one to fail supplies the message. The import itself runs when none of
// them did.
void QtImportDialog::refreshPreview() {
  importable_ = false;
  data_ = {};
  problem_->clear();
  const interchange::TableImportRequest choices = request();
  const QString floorText = floor_->text().trimmed();
  QString problem;
  if (choices.tables.empty()) {
    problem = QStringLiteral("Add one or more tables of time courses.");
  } else if (useTimes_->isChecked() && choices.times.empty()) {
    problem = QStringLiteral("Times: give the sampling times, e.g. 0:50:1000.");
  } else if (!floorText.isEmpty() && choices.floor == 0.0) {
    // The field has text but request() left the floor at 0, so the text was not a usable number;
    // it is quoted back to the user.
    problem = QStringLiteral("Floor: expected a positive number, found \"") + floorText +
              QStringLiteral("\".");
  } else if (const std::optional<std::string> special = specialTableProblem(choices)) {
    // A FIFO among the tables would hold the window until a writer came.
    problem = QString::fromStdString(*special);
  } else {
    const Status status = interchange::importTableFiles(choices, "Times", data_);
    if (status.ok()) {
      importable_ = true;
    } else {
      problem = QString::fromStdString(status.message());
    }
  }
  if (importable_) {
    QStringList lines;
    for (const std::string& line : importPreviewLines(data_)) lines << QString::fromStdString(line);
    preview_->setPlainText(lines.join(QLatin1Char('\n')));
  } else {
    preview_->clear();
    problem_->setText(problem);
  }
  write_->setEnabled(importable_);
}

// Imports again before writing, since the tables may have changed on disk after the last preview.
// Past the importable_ check the list holds at least one table, so item(0) exists.
void QtImportDialog::writeDataFile() {
  refreshPreview();
  if (!importable_) return;
  const QFileInfo first(tables_->item(0)->text());
  // Only the last suffix is replaced: /data/run.1.tsv suggests /data/run.1.dat.
  const QString suggested = first.absolutePath() + QLatin1Char('/') + first.completeBaseName() +
                            QStringLiteral(".dat");
  const std::optional<QString> target = saveChooser_(this, suggested);
  if (!target) return;
  const WriteStatus status = interchange::writeMultipleDatasetFile(target->toStdString(), data_);
  if (!status.ok) {
    // The dialog stays open for another try; the message lasts until the next refresh clears it.
    problem_->setText(QString::fromStdString(status.message));
    return;
  }
  // Set before accept() ends exec(), because importTables in the main window reads the path as
  // soon as exec() returns.
  writtenFile_ = *target;
  accept();
}

void QtImportDialog::addTables() {
  const QStringList chosen = QFileDialog::getOpenFileNames(
      this, QStringLiteral("Add tables of time courses"), QString(),
      QStringLiteral("Tables (*.tsv *.csv *.txt);;All files (*)"));
  if (chosen.isEmpty()) return;
  tables_->addItems(chosen);
  // The list itself has no signal connected to the preview, so a change of its items has to
  // refresh it by hand.
  refreshPreview();
}

void QtImportDialog::removeSelectedTables() {
  // Deleting a QListWidgetItem also takes it out of its list widget. selectedItems() returns a
  // list of its own, which the deletions do not disturb.
  qDeleteAll(tables_->selectedItems());
  refreshPreview();
}

}  // namespace kintrace
