// The Qt window, driven headless: its controls, typing, the file dialog answered by the test, a
// real run on the bundled example with its results window, Cancel during a long run, the output
// folder, a dropped file, a bad data file and the numerical warning box.

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProcess>
#include <QImage>
#include <QPushButton>
#include <QLineSeries>
#include <QMimeData>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <cmath>
#include <memory>
#include <thread>

#include "test_support/comma_decimal_locale.h"
#include "isolated_user_settings.h"
#include "app/control_ids.h"
#include "app_qt/network_view.h"
#include "app/results_summary.h"
#include "app_qt/qt_main_window.h"
#include "app_qt/qt_import_dialog.h"
#include "app_qt/qt_results_window.h"
#include "app_qt/status_line.h"
#include "engine/run_inference.h"
#include "output/file_formats.h"

using namespace kintrace;

namespace {

QString labelText(QtMainWindow& window, int id) {
  return qobject_cast<QLabel*>(window.control(id))->text();
}

// A tooltip as the user reads it, without its markup.
QString plainToolTip(const QWidget* widget) {
  return QTextDocumentFragment::fromHtml(widget->toolTip()).toPlainText();
}

QLineEdit* field(QtMainWindow& window, int id) {
  return qobject_cast<QLineEdit*>(window.control(id));
}

QPushButton* button(QtMainWindow& window, int id) {
  return qobject_cast<QPushButton*>(window.control(id));
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

struct RecordedMessage {
  QString text;
  QString caption;
};

const QString kExample = QStringLiteral(KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat");

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// A data file of `genes` genes and `datasets` time courses of `points` points each, the values
// drawn from a fixed linear congruential sequence in [-1, 1). With 40 genes, 4 time courses and 12
// points a run takes seconds (about 60 iterations of 160 programmes).
QByteArray generatedDataFile(int genes, int datasets, int points) {
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = (state * 1103515245u + 12345u) % 2147483648u;
    return static_cast<double>(state) / 2147483648.0 * 2.0 - 1.0;
  };
  QByteArray text = "generated\n" + QByteArray::number(datasets) + "\ngenes\n" +
                    QByteArray::number(genes) + "\nexperiments\n" +
                    QByteArray::number(datasets * points) + "\ninputs\n0\nnames\n";
  for (int i = 1; i <= genes; ++i) text += "g" + QByteArray::number(i) + "\n";
  text += "prior links\n";
  for (int i = 1; i < genes; ++i) text += QByteArray("0 ").repeated(genes - 1) + "\n";
  for (int k = 1; k <= datasets; ++k) {
    text += "Dataset " + QByteArray::number(k) + "\nlabel\nlabel\n" + QByteArray::number(genes) +
            " " + QByteArray::number(points) + "\ntimes\n";
    for (int j = 0; j < points; ++j) text += QByteArray::number(j) + " ";
    text += "\nspare\n1.0\nvalues\n";
    for (int i = 0; i < genes; ++i) {
      for (int j = 0; j < points; ++j) text += QByteArray::number(next(), 'f', 6) + " ";
      text += "\n";
    }
  }
  return text + "END\n";
}

// The N x N matrix of a GRN.dat file, row by row.
std::vector<std::vector<double>> readNetworkFile(const QString& path) {
  std::vector<std::vector<double>> rows;
  for (const QByteArray& line : readFile(path).split('\n')) {
    const QList<QByteArray> cells = line.simplified().split(' ');
    if (line.trimmed().isEmpty()) continue;
    std::vector<double> row;
    for (const QByteArray& cell : cells) row.push_back(cell.toDouble());
    rows.push_back(row);
  }
  return rows;
}

// Sends a drag of `file` onto `window` and drops it there.
void dropFile(QWidget& window, const QString& file) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  const QPoint centre = window.rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  QVERIFY(drop.isAccepted());
}

}  // namespace

class QtMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The settings of the user running the tests (the window's recent files and last folder, the
  // file dialog's history) must not steer the tests: every QSettings of the user scope lives in a
  // folder of this test case instead.
  void initTestCase() {
    settings_ = std::make_unique<testing::IsolatedUserSettings>();
    QVERIFY(settings_->isValid());
  }
  // Every test works in a fresh temporary working directory.
  void init() {
    workDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir_->isValid());
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir_->path()));
    messages_.clear();
    replaceQuestions_.clear();
    outputFolderQuestions_.clear();
  }
  void cleanup() {
    QDir::setCurrent(previousDir_);
    workDir_.reset();
  }

  void showsTheControlsWithTheirTextsAndTabOrder();
  void typingUpdatesTheParameterButProgramTextsDoNot();
  void openAnsweredByTheTestShowsThePath();
  void runOnTheBundledExampleWritesTheFourFiles();
  void badDataFileShowsTheErrorAndKeepsTheWindowUsable();
  void realFileDialogAndMessageBoxCarryTheChoiceAndTheError();
  void numericalWarningBlocksTheWorkerUntilAcknowledged();
  void exitEndsWithCodeZeroAndEscapeDoesNot();
  void runOpensTheResultsWindowMatchingTheFiles();
  void cancelDuringALongRunKeepsTheEarlierFiles_data();
  void cancelDuringALongRunKeepsTheEarlierFiles();
  void unwritableOutputFolderIsRefusedBeforeTheRun();
  void stabilityRunCountsItsLeaveOneOutRunsInTheBar();
  void barShowsEveryStageInTurn();
  void droppedOrNamedFileIsReadAndRemembered();
  void ctrlOOpensAndLongMessagesKeepWholeWords();
  void replaceBoxAnswersAndKeptChoicesAcrossStarts();
  void importDialogWritesTheCommandLinesBytes();
  void importDialogShowsErrorsWithTheirPlace();
  void importDialogWritesTheSameBytesUnderACommaLocale();
  void droppedTableOpensTheImportAndItsDataFileIsChosen();
  void earlierResultsOpenFromResultsTheKeyAndTheCommandLine();
  void questionsAndRecentFilesBehaveAsOnTheDesktop();
  void fullNamesReachTheTableThePictureAndTheCopy();

 private:
  // Builds a window whose file dialog answers `path` and whose message boxes are recorded.
  void prepare(QtMainWindow& window, const QString& path) {
    window.setFileChooser([path](QWidget*, std::span<const FileFilter>) {
      return std::optional<std::string>(path.toStdString());
    });
    window.setMessagePresenter([this](QWidget*, const QString& text, const QString& caption) {
      messages_.push_back({text, caption});
    });
    window.setReplacePresenter([this](QWidget*, const QString& text) {
      replaceQuestions_ << text;
      return ReplaceAnswer::Replace;
    });
    // The first run asks where its results go; the user picks the working directory.
    window.setOutputFolderPresenter([this](QWidget*, const QString& text, const QString& proposed) {
      outputFolderQuestions_ << text + QStringLiteral(" | ") + proposed;
      return std::optional<std::string>(workDir_->path().toStdString());
    });
    window.setSettings(std::make_unique<QSettings>(workDir_->filePath(QStringLiteral("settings.ini")),
                                                   QSettings::IniFormat));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }

  std::unique_ptr<testing::IsolatedUserSettings> settings_;
  std::unique_ptr<QTemporaryDir> workDir_;
  QString previousDir_;
  std::vector<RecordedMessage> messages_;
  QStringList replaceQuestions_;
  QStringList outputFolderQuestions_;
};

void QtMainWindowTest::showsTheControlsWithTheirTextsAndTabOrder() {
  QtMainWindow window;
  prepare(window, QString());
  QCOMPARE(window.windowTitle(), QStringLiteral("Gene Regulatory Network Reverse Engineering"));
  QCOMPARE(window.minimumSize(), window.maximumSize());
  QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));

  QCOMPARE(button(window, kOpenButton)->text(), QStringLiteral("&Open"));
  QCOMPARE(button(window, kAboutButton)->text(), QStringLiteral("&About"));
  QCOMPARE(button(window, kExitButton)->text(), QStringLiteral("E&xit"));
  QCOMPARE(button(window, kInferButton)->text(), QStringLiteral("&Infer"));
  QVERIFY(button(window, kOpenButton)->isDefault());
  QCOMPARE(labelText(window, kLambdaLabel), QStringLiteral("Lambda:"));
  QCOMPARE(labelText(window, kLinkThresholdLabel), QStringLiteral("Link Strength Threshold:"));
  QCOMPARE(labelText(window, kCoexpressionLabel), QStringLiteral("Co-expression Threshold:"));
  QCOMPARE(field(window, kLambdaField)->text(), QStringLiteral("0.0"));
  QCOMPARE(field(window, kLinkThresholdField)->text(), QStringLiteral("0.000001"));
  QCOMPARE(field(window, kCoexpressionField)->text(), QStringLiteral("0.3"));
  for (int line : {kMainStatusLine, kLambdaStatusLine, kPathStatusLine}) {
    QVERIFY(labelText(window, line).isEmpty());
  }

  // Controls that the size handler does not move keep their template place and size.
  const DialogBaseUnits base = window.baseUnits();
  const QRect infer = window.control(kInferButton)->geometry();
  QCOMPARE(infer, QRect(dialogUnitsToPixelsX(265, base), dialogUnitsToPixelsY(58, base),
                        dialogUnitsToPixelsX(50, base), dialogUnitsToPixelsY(33, base)));
  // Open sits at the right edge: one border and three quarters of a caption button away.
  const int captionButton = window.style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr,
                                                        &window);
  const QRect open = window.control(kOpenButton)->geometry();
  QCOMPARE(open.right() + 1, window.width() - 1 - (3 * captionButton) / 4);
  QCOMPARE(open.top(), (3 * captionButton) / 4);

  // Tab order: the buttons and fields in template order.
  const int expected[] = {kOpenButton,         kAboutButton,       kExitButton,
                          kLambdaField,        kInferButton,       kLinkThresholdField,
                          kCoexpressionField,  kOutputFolderField, kBrowseButton,
                          kResultsButton,      kSubfolderPerRunBox, kStabilityBox,
                          kThreadsField,       kSolverField,       kOpenResultsButton,
                          kCancelButton,
                          kOpenButton};
  QWidget* current = window.control(kOpenButton);
  for (std::size_t i = 1; i < std::size(expected); ++i) {
    do {
      current = current->nextInFocusChain();
    } while (current->focusPolicy() == Qt::NoFocus || current == window.progressBar() ||
             current == &window ||
             // the thread field's own line edit, which follows the field in the chain
             qobject_cast<QSpinBox*>(current->parentWidget()) != nullptr);
    QCOMPARE(current, window.control(expected[i]));
  }
}

void QtMainWindowTest::typingUpdatesTheParameterButProgramTextsDoNot() {
  QtMainWindow window;
  prepare(window, QString());
  QLineEdit* lambda = field(window, kLambdaField);
  lambda->setFocus();
  lambda->selectAll();
  QTest::keyClick(lambda, Qt::Key_Backspace);
  QCOMPARE(labelText(window, kMainStatusLine), QStringLiteral("The input of Lambda is not proper!"));
  // The emptied field is framed in red and tells the value in force.
  QVERIFY(lambda->styleSheet().contains(QStringLiteral("red")));
  QCOMPARE(plainToolTip(lambda), QStringLiteral("Not a number; the run uses 0.000000000000000E+000"));
  QTest::keyClicks(lambda, "0.5");
  QVERIFY(lambda->styleSheet().isEmpty());
  QCOMPARE(window.logic().parameters().lambda, 0.5);
  QCOMPARE(labelText(window, kLambdaStatusLine), QStringLiteral("Lambda: 0.5"));
  QVERIFY(labelText(window, kMainStatusLine).isEmpty());
  QVERIFY(plainToolTip(lambda).startsWith(QStringLiteral("Lambda (0 or more)")));
  // A number outside its range is framed and explained but taken as typed.
  lambda->selectAll();
  QTest::keyClicks(lambda, "-5");
  QVERIFY(lambda->styleSheet().contains(QStringLiteral("red")));
  QVERIFY(plainToolTip(lambda).startsWith(QStringLiteral("Lambda -5 is below 0")));
  QCOMPARE(window.logic().parameters().lambda, -5.0);

  window.setControlText(kLinkThresholdField, "abc");
  QVERIFY(labelText(window, kMainStatusLine).isEmpty());
  QCOMPARE(window.logic().parameters().linkStrengthThreshold, 0.000001);
}

void QtMainWindowTest::openAnsweredByTheTestShowsThePath() {
  QtMainWindow window;
  const QString path = workDir_->filePath(QStringLiteral("chosen.dat"));
  QVERIFY(QFile::copy(kExample, path));
  prepare(window, path);
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  QCOMPARE(labelText(window, kPathStatusLine), path.leftJustified(260, QLatin1Char(' ')));
  QCOMPARE(labelText(window, kMainStatusLine),
           QStringLiteral("Status: Multiple Microarray Datasets are ready "));
  QCOMPARE(labelText(window, kLambdaStatusLine), QStringLiteral("2 time courses, 3 genes, 7 points"));
  QCOMPARE(QString::fromStdString(window.logic().dataFilePath()).trimmed(), path);
}

void QtMainWindowTest::runOnTheBundledExampleWritesTheFourFiles() {
  QtMainWindow window;
  prepare(window, QStringLiteral(KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat"));
  QSignalSpy finished(&window, &QtMainWindow::runFinished);
  // The run works on its own thread: the window shows it and takes no input meanwhile.
  QString mainStatusAtStart;
  bool inputEnabledAtStart = true;
  connect(&window, &QtMainWindow::runStarted, this, [&] {
    mainStatusAtStart = labelText(window, kMainStatusLine);
    inputEnabledAtStart = window.control(kInferButton)->isEnabled() ||
                          window.control(kLambdaField)->isEnabled() ||
                          window.control(kExitButton)->isEnabled();
  });
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);
  QVERIFY(!finished.isEmpty() || finished.wait(120000));
  QCOMPARE(mainStatusAtStart,
           QStringLiteral("Inferring the gene regulatory network, please wait! "));
  QVERIFY(!inputEnabledAtStart);
  for (const RecordedMessage& m : messages_) qWarning() << m.caption << m.text;
  QVERIFY(messages_.empty());
  QCOMPARE(labelText(window, kMainStatusLine), QStringLiteral("The computation is finished! "));
  QCOMPARE(labelText(window, kLambdaStatusLine),
           QStringLiteral("Please check the output files in working directory!"));
  // The window's run writes exactly what the command line's engine call writes with the same
  // (default) parameters.
  const QString engineDir = workDir_->filePath(QStringLiteral("engine"));
  QVERIFY(QDir().mkpath(engineDir));
  RunSettings settings;
  settings.outputDirectory = engineDir.toStdString();
  const RunOutcome direct =
      runInference(KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat", InferenceParameters{},
                   settings);
  QVERIFY2(direct.ok(), direct.status.message().c_str());
  // The example has rows without a feasible point, so the window says how many were kept.
  QVERIFY(direct.summary.keptRows > 0);
  QCOMPARE(labelText(window, kPathStatusLine),
           QString::fromStdString(resolvedProgrammesText(direct.summary)));
  for (const char* name : resultFileNames) {
    const QByteArray fromWindow = readFile(workDir_->filePath(QString::fromLatin1(name)));
    QVERIFY2(fromWindow.isEmpty() == writtenOnlyOnRequest(name), name);
    QVERIFY2(fromWindow == readFile(QDir(engineDir).filePath(QString::fromLatin1(name))), name);
  }
  QVERIFY(window.control(kInferButton)->isEnabled());
  QCOMPARE(window.progressBar()->value(), 100);
}

void QtMainWindowTest::badDataFileShowsTheErrorAndKeepsTheWindowUsable() {
  const QString badPath = workDir_->filePath(QStringLiteral("bad.dat"));
  {
    QFile bad(badPath);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("Expression data\r\nnot a count\r\n");
  }
  const QString earlierResult = workDir_->filePath(QStringLiteral("GRN.dat"));
  {
    QFile earlier(earlierResult);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier run\r\n");
  }

  QtMainWindow window;
  prepare(window, badPath);
  QSignalSpy finished(&window, &QtMainWindow::runFinished);
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);
  QVERIFY(!finished.isEmpty() || finished.wait(60000));

  QVERIFY(window.isVisible());
  QCOMPARE(messages_.size(), std::size_t{1});
  QCOMPARE(messages_[0].caption, QStringLiteral("Error"));
  QVERIFY2(messages_[0].text.contains(QStringLiteral("bad.dat")), qPrintable(messages_[0].text));
  QCOMPARE(labelText(window, kMainStatusLine), messages_[0].text);
  QCOMPARE(readFile(earlierResult), QByteArray("earlier run\r\n"));
  QVERIFY(window.control(kInferButton)->isEnabled());
  QVERIFY(window.control(kOpenButton)->isEnabled());
}

// Calls `answer` with the first modal widget of type T that appears, polling the event loop, and
// again on later polls for as long as that widget stays open (a dialog caught before it has
// finished opening may ignore the first answer). `answer` must give the same result when repeated.
template <typename T, typename Answer>
void answerNextModal(QObject* context, Answer answer) {
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, context, [poll, answer] {
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (modal == nullptr) return;
    answer(modal);
    if (!modal->isVisible()) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(10);
}

void QtMainWindowTest::realFileDialogAndMessageBoxCarryTheChoiceAndTheError() {
  // A name that does not exist: the dialog accepts it and the run reports it.
  const QString missing = workDir_->filePath(QStringLiteral("missing.dat"));
  QtMainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  QStringList fileTypes;
  answerNextModal<QFileDialog>(this, [&](QFileDialog* dialog) {
    if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
      fileTypes.clear();
      for (int i = 0; i < types->count(); ++i) fileTypes << types->itemText(i);
    }
    // The name typed into the dialog's own name field, as a user would: selectFile alone can be
    // undone by the dialog's folder listing when that finishes loading after it.
    dialog->setDirectory(QFileInfo(missing).absolutePath());
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      name->setText(QFileInfo(missing).fileName());
    } else {
      dialog->selectFile(missing);
    }
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, reached through the public base
  });
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  window.setControlText(kOutputFolderField, workDir_->path().toStdString());
  QCOMPARE(fileTypes, QStringList({QStringLiteral("All files (*.*)"),
                                   QStringLiteral("Multiple Gene Expression Data Files (.dat)")}));
  QCOMPARE(QString::fromStdString(window.logic().dataFilePath()).trimmed(), missing);

  QString boxText;
  QString boxCaption;
  answerNextModal<QMessageBox>(this, [&](QMessageBox* box) {
    boxText = box->text();
    boxCaption = box->windowTitle();
    box->accept();
  });
  QSignalSpy finished(&window, &QtMainWindow::runFinished);
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);
  QVERIFY(!finished.isEmpty() || finished.wait(60000));
  QCOMPARE(boxCaption, QStringLiteral("Error"));
  QVERIFY2(boxText.contains(QStringLiteral("missing.dat")), qPrintable(boxText));
  QCOMPARE(labelText(window, kMainStatusLine), boxText);
}

void QtMainWindowTest::numericalWarningBlocksTheWorkerUntilAcknowledged() {
  QtMainWindow window;
  prepare(window, QString());
  std::atomic<bool> acknowledged{false};
  std::atomic<bool> workerSawAcknowledgement{false};
  QString shown;
  window.setMessagePresenter([&](QWidget*, const QString& text, const QString&) {
    shown = text;
    acknowledged = true;
  });
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    window.showNumericalWarning(QStringLiteral("no convergence in svdcmp"));
    workerSawAcknowledgement = acknowledged.load();
    workerDone = true;
  });
  QTRY_VERIFY_WITH_TIMEOUT(workerDone.load(), 10000);
  worker.join();
  QCOMPARE(shown, QStringLiteral("no convergence in svdcmp"));
  QVERIFY(workerSawAcknowledgement.load());
}

void QtMainWindowTest::exitEndsWithCodeZeroAndEscapeDoesNot() {
  QtMainWindow window;
  prepare(window, QString());
  QSignalSpy quit(&window, &QtMainWindow::quitRequested);
  QTest::keyClick(&window, Qt::Key_Escape);
  QVERIFY(window.isVisible());
  QVERIFY(quit.isEmpty());

  QTest::mouseClick(button(window, kExitButton), Qt::LeftButton);
  QCOMPARE(quit.size(), 1);
  QCOMPARE(quit.at(0).at(0).toInt(), 0);
  QVERIFY(!window.isVisible());
}

void QtMainWindowTest::runOpensTheResultsWindowMatchingTheFiles() {
  QtMainWindow window;
  prepare(window, kExample);
  QSignalSpy finished(&window, &QtMainWindow::runFinished);
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  // Alt+I presses Infer.
  QTest::keyClick(&window, Qt::Key_I, Qt::AltModifier);
  QVERIFY(!finished.isEmpty() || finished.wait(120000));
  QVERIFY(messages_.empty());

  QtResultsWindow* results = window.resultsWindow();
  QVERIFY(results != nullptr);
  QVERIFY(results->isVisible());
  QCOMPARE(results->windowTitle(), QStringLiteral("Results: two_time_courses.dat"));

  // The summary against the files: the log counts the iterations, GRN.dat gives the links of the
  // gene block (the first 3 rows and columns) that reach the threshold.
  const QString log = QString::fromLatin1(readFile(workDir_->filePath(QStringLiteral("Kentrace.log"))));
  const int iterations = static_cast<int>(log.count(QStringLiteral("The Iteration number is ")));
  QVERIFY(iterations > 0);
  const std::vector<std::vector<double>> grn = readNetworkFile(workDir_->filePath(QStringLiteral("GRN.dat")));
  QCOMPARE(grn.size(), std::size_t{4});
  // The links into the genes (rows 1 to 3), from the genes and from the input (column 4).
  int geneLinks = 0;
  int inputLinks = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) geneLinks += std::fabs(grn[i][j]) >= 1e-6 ? 1 : 0;
    inputLinks += std::fabs(grn[i][3]) >= 1e-6 ? 1 : 0;
  }
  QVERIFY(inputLinks > 0);
  const struct {
    const char* label;
    QString value;
  } summary[] = {
      {"Data file", QFileInfo(kExample).absoluteFilePath()},
      {"Lambda", QStringLiteral("0")},
      {"Time courses", QStringLiteral("2")},
      {"Genes", QStringLiteral("3")},
      {"Inputs", QStringLiteral("1")},
      {"Iterations", QString::number(iterations)},
      {"Links kept", QString::number(geneLinks + inputLinks)},
      {"Links from inputs", QString::number(inputLinks)},
      {"Output folder", QDir(workDir_->path()).canonicalPath()},
  };
  for (const auto& row : summary) {
    QCOMPARE(results->summaryValue(QString::fromLatin1(row.label)), row.value);
  }

  // The table holds GRN.dat's entries beyond the threshold in the genes' rows, strongest first,
  // with their weights (GRN.dat keeps six decimals).
  const QStringList names = {QStringLiteral("geneA"), QStringLiteral("geneB"),
                             QStringLiteral("geneC"), QStringLiteral("Input1")};
  // Self-links are listed only when asked for.
  int expectedRows = 0;
  int listedRows = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < grn[i].size(); ++j) {
      expectedRows += std::fabs(grn[i][j]) > 1e-6 ? 1 : 0;
      listedRows += i != j && std::fabs(grn[i][j]) > 1e-6 ? 1 : 0;
    }
  }
  QAbstractItemModel* table = results->linkTable()->model();
  QCOMPARE(table->rowCount(), listedRows);
  double previous = INFINITY;
  for (int row = 0; row < table->rowCount(); ++row) {
    const auto source = static_cast<std::size_t>(names.indexOf(table->index(row, 0).data().toString()));
    const auto target = static_cast<std::size_t>(names.indexOf(table->index(row, 2).data().toString()));
    // Nothing regulates the input: it is a source only.
    QVERIFY(source < 4 && target < 3);
    QCOMPARE(table->index(row, 1).data().toString(),
             source == 3 ? QStringLiteral("input") : QStringLiteral("gene"));
    const double weight = table->index(row, 3).data().toDouble();
    QVERIFY2(std::fabs(weight - grn[target][source]) <= 5e-7, qPrintable(QString::number(row)));
    QCOMPARE(table->index(row, 4).data().toString(),
             weight > 0 ? QStringLiteral("+") : QStringLiteral("-"));
    // The confidence is |weight| over the deviation; a deviation below 1e-12 of the weight is
    // rounding and counts as full agreement.
    const double deviation = table->index(row, 5).data().toDouble();
    const double confidence = table->index(row, 6).data().toDouble();
    if (deviation >= 1e-12 * std::fabs(weight)) {
      QVERIFY(std::fabs(confidence * deviation - std::fabs(weight)) <= 1e-12 * std::fabs(weight) + 1e-300);
    } else {
      QCOMPARE(confidence, INFINITY);
    }
    QVERIFY(std::fabs(weight) <= previous);
    previous = std::fabs(weight);
  }
  // Filtering by a gene name keeps the rows that name it.
  results->geneFilter()->setText(QStringLiteral("input"));
  QVERIFY(table->rowCount() > 0 && table->rowCount() < listedRows);
  for (int row = 0; row < table->rowCount(); ++row) {
    QVERIFY(table->index(row, 0).data().toString() == names[3] ||
            table->index(row, 2).data().toString() == names[3]);
  }
  const QString tsv = results->tableAsTsv(false);
  QCOMPARE(tsv.count(QLatin1Char('\n')), table->rowCount() + 1);
  results->geneFilter()->clear();
  QVERIFY(results->exportTsv(workDir_->filePath(QStringLiteral("links.tsv"))));
  QCOMPARE(QString::fromUtf8(readFile(workDir_->filePath(QStringLiteral("links.tsv")))).count(QLatin1Char('\n')),
           listedRows + 1);
  // A FIFO chosen as the export's name is refused with a message and left as it is (writing to
  // it would block the window until a reader came).
  const QString fifo = workDir_->filePath(QStringLiteral("links-fifo.tsv"));
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  results->setSaveChooser(
      [&](QWidget*, const QtResultsWindow::SaveRequest&, QString&) { return fifo; });
  QString refusal;
  results->setMessagePresenter(
      [&](QWidget*, const QString&, const QString& text) { refusal = text; });
  QPushButton* exportButton = nullptr;
  for (QPushButton* candidate : results->findChildren<QPushButton*>()) {
    if (candidate->text() == QStringLiteral("&Export TSV...")) exportButton = candidate;
  }
  QVERIFY(exportButton != nullptr);
  exportButton->click();
  QCOMPARE(refusal,
           QStringLiteral("cannot replace %1: it is a FIFO (named pipe), not a regular file").arg(fifo));
  QVERIFY(std::filesystem::is_fifo(QFile::encodeName(fifo).toStdString()));

  // The picture shows the strongest two links per gene (3 genes) but the self-links until they
  // are asked for, and saves as PNG and SVG.
  int selfLinks = 0;
  for (std::size_t i = 0; i < 4; ++i) selfLinks += std::fabs(grn[i][i]) > 1e-6 ? 1 : 0;
  const int shownAtFirst = std::min(6, expectedRows - selfLinks);
  QCOMPARE(results->shownLinks()->value(), shownAtFirst);
  // The picture is laid out off the window's thread.
  QTRY_VERIFY(!results->networkView()->layoutPending());
  QCOMPARE(results->networkView()->layout().edges.size(), static_cast<std::size_t>(shownAtFirst));
  for (const LaidOutEdge& edge : results->networkView()->layout().edges) {
    QVERIFY(edge.link.source != edge.link.target);
  }
  results->selfLinks()->setChecked(true);
  QCOMPARE(table->rowCount(), expectedRows);  // the table lists them too now
  results->shownLinks()->setValue(expectedRows);
  QTRY_COMPARE(results->networkView()->layout().edges.size(), static_cast<std::size_t>(expectedRows));
  QVERIFY(results->networkView()->savePng(workDir_->filePath(QStringLiteral("net.png"))));
  QVERIFY(readFile(workDir_->filePath(QStringLiteral("net.png"))).startsWith("\x89PNG"));
  QVERIFY(results->networkView()->saveSvg(workDir_->filePath(QStringLiteral("net.svg"))));
  QVERIFY(readFile(workDir_->filePath(QStringLiteral("net.svg"))).contains("<svg"));

  // One point per iteration; the last is the final objective of the log.
  QCOMPARE(results->objectiveSeries()->count(), iterations);
  QCOMPARE(results->objectiveSeries()->at(iterations - 1).x(), static_cast<double>(iterations));

  // Closed, the window comes back with the Results button until the next run.
  results->close();
  QVERIFY(window.control(kResultsButton)->isEnabled());
  QTest::mouseClick(button(window, kResultsButton), Qt::LeftButton);
  QVERIFY(results->isVisible());
}

void QtMainWindowTest::stabilityRunCountsItsLeaveOneOutRunsInTheBar() {
  const QString dataFile = workDir_->filePath(QStringLiteral("three.dat"));
  writeFile(dataFile, generatedDataFile(12, 3, 8));
  QtMainWindow window;
  prepare(window, dataFile);
  auto* box = qobject_cast<QCheckBox*>(window.control(kStabilityBox));
  QVERIFY(box != nullptr);
  QTest::mouseClick(box, Qt::LeftButton);
  QVERIFY(box->isChecked());
  // Every text the bar shows, read when its value changes.
  QStringList shown;
  QObject::connect(window.progressBar(), &QProgressBar::valueChanged, &window,
                   [&shown, bar = window.progressBar()] { shown << bar->format(); });
  QSignalSpy finished(&window, &QtMainWindow::runFinished);
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);
  QVERIFY(finished.wait(60000));
  for (const RecordedMessage& m : messages_) qWarning() << m.caption << m.text;
  QVERIFY(messages_.empty());
  // After the main run's results the bar starts again at 0 and counts the three runs.
  const QStringList expected = {
      "Leave-one-out runs: 3, one without each time course",
      "Leave-one-out run 1 of 3 done (without time course 1), ",  // time left
      "Leave-one-out run 2 of 3 done (without time course 2), ",
      "Leave-one-out run 3 of 3 done (without time course 3)  ("};
  qsizetype at = shown.indexOf(QRegularExpression(QStringLiteral("Results written.*")));
  QVERIFY2(at >= 0, qPrintable(shown.join(QStringLiteral(" | "))));
  for (const QString& start : expected) {
    ++at;
    QVERIFY2(at < shown.size() && shown[at].startsWith(start),
             qPrintable(start + QStringLiteral(" not next in: ") + shown.join(QStringLiteral(" | "))));
  }
  QVERIFY(QFileInfo::exists(workDir_->filePath(QStringLiteral("GRN.stability.tsv"))));
  QCOMPARE(window.progressBar()->value(), 100);
}

// Every stage of a run reaches the bar in the order the run goes through them, the bar never
// goes back, and it ends at 100 % although the run settled long before its iteration limit.
void QtMainWindowTest::barShowsEveryStageInTurn() {
  const QString dataFile = workDir_->filePath(QStringLiteral("stages.dat"));
  writeFile(dataFile, generatedDataFile(20, 3, 8));
  QtMainWindow window;
  prepare(window, dataFile);
  QStringList shown;
  QList<int> percents;
  QObject::connect(&window, &QtMainWindow::progressShown, &window,
                   [&](const QString& text, int percent) {
                     if (shown.isEmpty() || shown.back() != text) shown << text;
                     percents << percent;
                   });
  QSignalSpy finished(&window, &QtMainWindow::runFinished);
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);
  QVERIFY(finished.wait(60000));
  QVERIFY(messages_.empty());
  const QString all = shown.join(QStringLiteral(" | "));
  const QStringList stages = {
      "Reading dataset 1 of 3",       "Decomposing dataset 1 of 3", "Dataset 3 of 3 read and decomposed",
      "Co-expression scores: ",       "Writing CC.dat",             "Iteration 1: 60 row programmes",
      "Iteration 1: programme 1 of 60", "Iteration 1: consensus and objective",
      "Iteration 1 of at most 100",   "Iteration 2: 60 row programmes",
      "Final network, link count and confidence figures", "Writing GRN.dat (0 of 5",
      "Writing GRN.timecourses.tsv (4 of 5",                "Results written"};
  qsizetype at = 0;
  for (const QString& stage : stages) {
    while (at < shown.size() && !shown[at].startsWith(stage)) ++at;
    if (at == shown.size()) qWarning().noquote() << shown.join(QLatin1Char('\n'));
    QVERIFY2(at < shown.size(), qPrintable(stage + QStringLiteral(" not in turn")));
  }
  // Once a unit of a stage is done the stage says how long the rest will take (a whole line
  // matches).
  for (const char* stage : {"Reading dataset 2", "Decomposing dataset 3", "Writing GRN.dot"}) {
    QVERIFY2(shown.indexOf(QRegularExpression(QStringLiteral("%1.*, (about|under) .* left  \\(.*")
                                                  .arg(QLatin1String(stage)))) >= 0,
             stage);
  }
  for (qsizetype k = 1; k < percents.size(); ++k) {
    QVERIFY2(percents[k] >= percents[k - 1], qPrintable(all));
  }
  QCOMPARE(percents.back(), 100);
}

void QtMainWindowTest::cancelDuringALongRunKeepsTheEarlierFiles_data() {
  QTest::addColumn<bool>("byCloseBox");
  QTest::newRow("CancelButton") << false;
  QTest::newRow("CloseBoxAnsweredYes") << true;
}

void QtMainWindowTest::cancelDuringALongRunKeepsTheEarlierFiles() {
  QFETCH(bool, byCloseBox);
  const QString dataFile = workDir_->filePath(QStringLiteral("long.dat"));
  writeFile(dataFile, generatedDataFile(40, 4, 12));
  // Files of an earlier run.
  QStringList resultFiles;
  for (const char* name : resultFileNames) resultFiles << QString::fromLatin1(name);
  for (const QString& name : resultFiles) {
    writeFile(workDir_->filePath(name), "earlier " + name.toLatin1() + "\r\n");
  }

  QtMainWindow window;
  prepare(window, dataFile);
  QStringList questions;
  window.setQuestionPresenter([&questions](QWidget*, const QString& text, const QString&) {
    questions << text;
    return true;
  });
  QSignalSpy finished(&window, &QtMainWindow::runFinished);
  QSignalSpy quit(&window, &QtMainWindow::quitRequested);
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);
  QVERIFY(window.control(kCancelButton)->isEnabled());

  // Wait until the joint stage reports its programmes: the bar moves within the first pass and
  // shows the elapsed time.
  QTRY_VERIFY_WITH_TIMEOUT(window.progressBar()->format().contains(QStringLiteral("programme")),
                           60000);
  QVERIFY(finished.isEmpty());
  QVERIFY(window.progressBar()->value() > 25);
  QVERIFY2(window.progressBar()->format().contains(QStringLiteral(" s)")),
           qPrintable(window.progressBar()->format()));
  if (byCloseBox) {
    window.close();
    QCOMPARE(questions.size(), qsizetype{1});
  } else {
    QTest::mouseClick(button(window, kCancelButton), Qt::LeftButton);
  }
  QVERIFY(!finished.isEmpty() || finished.wait(60000));

  QVERIFY(messages_.empty());
  QCOMPARE(labelText(window, kMainStatusLine), QStringLiteral("The run was cancelled! "));
  QVERIFY(window.progressBar()->format().startsWith(QStringLiteral("Cancelled")));
  QVERIFY(window.resultsWindow() == nullptr);
  for (const QString& name : resultFiles) {
    QCOMPARE(readFile(workDir_->filePath(name)), "earlier " + name.toLatin1() + "\r\n");
  }
  if (byCloseBox) {
    QCOMPARE(quit.size(), 1);
    QVERIFY(!window.isVisible());
  } else {
    QVERIFY(quit.isEmpty());
    QVERIFY(window.control(kInferButton)->isEnabled());
    QVERIFY(!window.control(kCancelButton)->isEnabled());
  }
}

void QtMainWindowTest::unwritableOutputFolderIsRefusedBeforeTheRun() {
  // A folder under a regular file cannot be created or written, whoever runs the test.
  const QString plain = workDir_->filePath(QStringLiteral("plain"));
  writeFile(plain, "x");
  const QString folder = plain + QStringLiteral("/results");

  QtMainWindow window;
  prepare(window, kExample);
  QSignalSpy started(&window, &QtMainWindow::runStarted);
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  QLineEdit* output = field(window, kOutputFolderField);
  QCOMPARE(output->text(), QString());  // none chosen yet: the first run would ask
  output->setText(folder);
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);

  QVERIFY(started.isEmpty());
  QCOMPARE(labelText(window, kMainStatusLine),
           QStringLiteral("The output folder ") + folder +
               QStringLiteral(" does not exist or is not a folder!"));
  QVERIFY(!QFile::exists(workDir_->filePath(QStringLiteral("Kentrace.log"))));

  // Browse puts a chosen folder into the field, and the run then writes there.
  const QString chosen = workDir_->filePath(QStringLiteral("chosen"));
  QVERIFY(QDir().mkpath(chosen));
  window.setFolderChooser([&chosen](QWidget*, const QString&) {
    return std::optional<std::string>(chosen.toStdString());
  });
  QTest::mouseClick(button(window, kBrowseButton), Qt::LeftButton);
  QCOMPARE(output->text(), chosen);
  QSignalSpy finished(&window, &QtMainWindow::runFinished);
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);
  QVERIFY(!finished.isEmpty() || finished.wait(120000));
  QVERIFY(QFile::exists(QDir(chosen).filePath(QStringLiteral("GRN.dat"))));
  QCOMPARE(labelText(window, kLambdaStatusLine),
           QStringLiteral("Please check the output files in ") + chosen);
}

void QtMainWindowTest::droppedOrNamedFileIsReadAndRemembered() {
  QtMainWindow window;
  prepare(window, QString());
  dropFile(window, kExample);
  QCOMPARE(QString::fromStdString(window.logic().dataFilePath()).trimmed(), kExample);
  QCOMPARE(labelText(window, kMainStatusLine),
           QStringLiteral("Status: Multiple Microarray Datasets are ready "));
  QCOMPARE(labelText(window, kLambdaStatusLine), QStringLiteral("2 time courses, 3 genes, 7 points"));
  QCOMPARE(window.recentFiles(), QStringList{QFileInfo(kExample).absoluteFilePath()});

  // A file that cannot be used says why at once and is not remembered.
  const QString bad = workDir_->filePath(QStringLiteral("bad.dat"));
  writeFile(bad, "Expression data\r\nnot a count\r\n");
  dropFile(window, bad);
  QVERIFY2(labelText(window, kMainStatusLine).contains(QStringLiteral("bad.dat")),
           qPrintable(labelText(window, kMainStatusLine)));
  QCOMPARE(labelText(window, kLambdaStatusLine), QString());
  QCOMPARE(window.recentFiles().size(), qsizetype{1});

  // As the command line names it: the same reading.
  window.logic().onDataFileChosen(kExample.toStdString());
  QCOMPARE(labelText(window, kLambdaStatusLine), QStringLiteral("2 time courses, 3 genes, 7 points"));
}

void QtMainWindowTest::ctrlOOpensAndLongMessagesKeepWholeWords() {
  QtMainWindow window;
  const QString path = workDir_->filePath(QStringLiteral("chosen.dat"));
  QVERIFY(QFile::copy(kExample, path));
  prepare(window, path);
  QTest::keySequence(&window, QKeySequence::Open);
  QCOMPARE(QString::fromStdString(window.logic().dataFilePath()).trimmed(), path);
  // F1 is the manual's key here as in the results window.
  auto* manual = window.findChild<QShortcut*>(QStringLiteral("manualShortcut"));
  QVERIFY(manual != nullptr);
  QCOMPARE(manual->key(), QKeySequence(QKeySequence::HelpContents));

  // A missing output folder deep down gives a message longer than its line.
  const QString missing = workDir_->filePath(QStringLiteral("a-rather-long-folder-name/and/sub"));
  window.setControlText(kOutputFolderField, missing.toStdString());
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);
  auto* line = qobject_cast<StatusLine*>(window.control(kMainStatusLine));
  QVERIFY(line != nullptr);
  const QString whole = line->text();
  QVERIFY(whole.contains(missing));
  const QString shown = line->shownText();
  QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
  // Every word shown is one of the message's words, whole, except the one with the mark: the
  // path shortened around its middle, or the mark after the last whole word.
  const QStringList wholeWords = whole.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QStringList shownWords = shown.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QVERIFY(shownWords.size() <= wholeWords.size());
  for (qsizetype i = 0; i < shownWords.size(); ++i) {
    const QString& word = shownWords[i];
    const qsizetype mark = word.indexOf(QChar(0x2026));
    if (mark < 0) {
      QCOMPARE(word, wholeWords[i]);
    } else if (word.contains(QLatin1Char('/'))) {
      QVERIFY2(missing.startsWith(word.left(mark)) && missing.endsWith(word.mid(mark + 1)),
               qPrintable(word));
    } else {
      QVERIFY2(mark == word.size() - 1 && i == shownWords.size() - 1, qPrintable(shown));
      QCOMPARE(word.chopped(1), wholeWords[i]);
    }
  }
  QVERIFY(QFontMetrics(line->font()).horizontalAdvance(shown) <= line->contentsRect().width());
  QCOMPARE(line->toolTip(), whole);

  // The next action's message fits and clears the tooltip.
  QTest::keySequence(&window, QKeySequence::Open);
  QCOMPARE(line->text(), QStringLiteral("Status: Multiple Microarray Datasets are ready "));
  QVERIFY(line->toolTip().isEmpty());
}

void QtMainWindowTest::replaceBoxAnswersAndKeptChoicesAcrossStarts() {
  const QString settingsFile = workDir_->filePath(QStringLiteral("kept.ini"));
  const QString out = workDir_->filePath(QStringLiteral("out"));
  QVERIFY(QDir().mkpath(out));
  writeFile(out + QStringLiteral("/GRN.dat"), "an older run\r\n");
  {
    QtMainWindow window;
    window.setSettings(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setControlText(kOutputFolderField, out.toStdString());
    // The real question box: its three buttons give the three answers.
    const std::pair<QString, ReplaceAnswer> buttons[] = {
        {QStringLiteral("&Replace"), ReplaceAnswer::Replace},
        {QStringLiteral("C&hoose another folder..."), ReplaceAnswer::ChooseAnotherFolder},
        {QStringLiteral("Cancel"), ReplaceAnswer::Cancel}};
    for (const auto& [label, answer] : buttons) {
      QString asked;
      answerNextModal<QMessageBox>(this, [&asked, label = label](QMessageBox* box) {
        asked = box->text();
        for (QAbstractButton* candidate : box->buttons()) {
          if (candidate->text() == label) candidate->click();
        }
      });
      QCOMPARE(window.askReplaceResults("Replace them?"), answer);
      QCOMPARE(asked, QStringLiteral("Replace them?"));
    }
    auto* box = qobject_cast<QCheckBox*>(window.control(kSubfolderPerRunBox));
    QVERIFY(box != nullptr);
    QVERIFY(!box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    window.logic().onInferClicked();  // no data file: remembers nothing
  }
  {
    // Browse's choice is kept; a window started afresh shows it and the subfolder choice.
    QtMainWindow window;
    window.setSettings(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
    window.setFolderChooser([&out](QWidget*, const QString&) {
      return std::optional<std::string>(out.toStdString());
    });
    window.logic().onBrowseClicked();
  }
  QtMainWindow window;
  window.setSettings(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
  QCOMPARE(field(window, kOutputFolderField)->text(), out);
  QVERIFY(window.isControlChecked(kSubfolderPerRunBox));
}

const QString kDream4Table = QStringLiteral(
    KINTRACE_SHARED_DATA_DIR "/sources/dream4_timeseries_and_gold/insilico_size10_1_timeseries.tsv");

// Writes `dataFile` from the DREAM4-shaped `table` through the import dialog: its times 0:50:1000
// and the floor 5e-8, as the command line's --times 0:50:1000 --floor 5e-8.
void importDream4Times(const QString& table, const QString& dataFile) {
  QtImportDialog dialog({table});
  dialog.timesChoice()->setChecked(true);
  dialog.timesField()->setText(QStringLiteral("0:50:1000"));
  dialog.floorField()->setText(QStringLiteral("5e-8"));
  QVERIFY2(dialog.importable(), qPrintable(dialog.previewText()));
  dialog.setSaveChooser([&](QWidget*, const QString&) { return std::optional<QString>(dataFile); });
  QTest::mouseClick(dialog.writeButton(), Qt::LeftButton);
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Runs kintrace-cli with `arguments` in the working directory; its exit status.
int runCli(const QStringList& arguments) {
  QString command = QStringLiteral("'" KINTRACE_CLI_PATH "'");
  for (const QString& argument : arguments) command += QStringLiteral(" '") + argument + QLatin1Char('\'');
  command += QStringLiteral(" >/dev/null 2>&1");
  return std::system(command.toLocal8Bit().constData());
}

// The DREAM4 10-gene table (no time column, one zero among its values) through the dialog and
// through kintrace-cli import with the same choices: the same bytes, and in the dialog the same
// preview counts the command line reports.
void QtMainWindowTest::importDialogWritesTheCommandLinesBytes() {
  if (!QFileInfo::exists(kDream4Table)) QSKIP("the shared DREAM4 tables are not here");
  struct Choices {
    const char* name;
    QStringList cliOptions;
    std::function<void(QtImportDialog&)> set;
  };
  const Choices cases[] = {
      {"times and floor", {"--times", "0:50:1000", "--floor", "5e-8"},
       [](QtImportDialog& d) {
         d.timesChoice()->setChecked(true);
         d.timesField()->setText(QStringLiteral("0:50:1000"));
         d.floorField()->setText(QStringLiteral("5e-8"));
       }},
      {"log2, courses of 7 rows, no constant input",
       {"--times", "0:50:300", "--scale", "log2", "--rows-per-course", "7", "--no-constant-input"},
       [](QtImportDialog& d) {
         d.timesChoice()->setChecked(true);
         d.timesField()->setText(QStringLiteral("0:50:300"));
         d.scaleChoice()->setCurrentIndex(1);
         d.rowsPerCourseField()->setValue(7);
         d.constantInputChoice()->setCurrentIndex(2);
       }},
      {"an input column", {"--times", "0:50:1000", "--floor", "5e-8", "--inputs", "G10"},
       [](QtImportDialog& d) {
         d.timesChoice()->setChecked(true);
         d.timesField()->setText(QStringLiteral("0:50:1000"));
         d.floorField()->setText(QStringLiteral("5e-8"));
         d.inputColumnsField()->setText(QStringLiteral(" G10 "));
       }},
  };
  // One fixed link, G2 regulating G5, the other entries free.
  const QString prior = workDir_->filePath(QStringLiteral("prior.tsv"));
  QByteArray priorText = "G1\tG2\tG3\tG4\tG5\tG6\tG7\tG8\tG9\tG10\n";
  for (int row = 1; row <= 10; ++row) {
    for (int column = 1; column <= 10; ++column) {
      priorText += (row == 5 && column == 2 ? "1" : "0");
      priorText += column == 10 ? "\n" : "\t";
    }
  }
  writeFile(prior, priorText);
  const Choices withPrior{"prior links", {"--times", "0:50:1000", "--floor", "5e-8", "--prior", prior},
                          [&prior](QtImportDialog& d) {
                            d.timesChoice()->setChecked(true);
                            d.timesField()->setText(QStringLiteral("0:50:1000"));
                            d.floorField()->setText(QStringLiteral("5e-8"));
                            d.priorField()->setText(prior);
                          }};
  std::vector<Choices> all(std::begin(cases), std::end(cases));
  all.push_back(withPrior);
  int index = 0;
  for (const Choices& c : all) {
    const QString fromCli = workDir_->filePath(QStringLiteral("cli%1.dat").arg(index));
    const QString fromDialog = workDir_->filePath(QStringLiteral("dialog%1.dat").arg(index));
    ++index;
    QCOMPARE(runCli(QStringList{QStringLiteral("import"), kDream4Table, QStringLiteral("-o"),
                                fromCli} +
                    c.cliOptions),
             0);
    QtImportDialog dialog({kDream4Table});
    c.set(dialog);
    QVERIFY2(dialog.importable(), qPrintable(c.name + QStringLiteral(": ") + dialog.previewText()));
    QString suggested;
    dialog.setSaveChooser([&](QWidget*, const QString& start) {
      suggested = start;
      return std::optional<QString>(fromDialog);
    });
    QTest::mouseClick(dialog.writeButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.writtenFile(), fromDialog);
    QVERIFY(suggested.endsWith(QStringLiteral("/insilico_size10_1_timeseries.dat")));
    const QByteArray expected = readFile(fromCli);
    QVERIFY(!expected.isEmpty());
    QVERIFY2(readFile(fromDialog) == expected, c.name);
  }
}

// Qt sets the C locale from the environment when the window starts; under a locale whose decimal
// mark is a comma the dialog still writes the command line's bytes (and reads them back).
void QtMainWindowTest::importDialogWritesTheSameBytesUnderACommaLocale() {
  if (!QFileInfo::exists(kDream4Table)) QSKIP("the shared DREAM4 tables are not here");
  const QString fromCli = workDir_->filePath(QStringLiteral("cli.dat"));
  const QString fromDialog = workDir_->filePath(QStringLiteral("dialog.dat"));
  QCOMPARE(runCli({QStringLiteral("import"), kDream4Table, QStringLiteral("-o"), fromCli,
                   QStringLiteral("--times"), QStringLiteral("0:50:1000"), QStringLiteral("--floor"),
                   QStringLiteral("5e-8")}),
           0);
  kintrace::testing::CommaDecimalLocale comma;
  QVERIFY2(comma.active(), comma.problem().c_str());
  importDream4Times(kDream4Table, fromDialog);
  const QByteArray expected = readFile(fromCli);
  QVERIFY(expected.contains("\n0 50 100 "));
  QVERIFY(readFile(fromDialog) == expected);
}

void QtMainWindowTest::importDialogShowsErrorsWithTheirPlace() {
  const QString table = workDir_->filePath(QStringLiteral("t.tsv"));
  writeFile(table, "Time\tA\tB\n0\t1\t2\n10\t1.5\tx\n20\t2\t2\n");
  QtImportDialog dialog({table});
  QVERIFY(!dialog.importable());
  QVERIFY(!dialog.writeButton()->isEnabled());
  // Line 3, the third column (B) holds no number.
  QVERIFY2(dialog.problemText().contains(QStringLiteral("line 3")), qPrintable(dialog.problemText()));
  QVERIFY2(dialog.problemText().contains(QStringLiteral("column 3")), qPrintable(dialog.problemText()));

  writeFile(table, "Time\tA\tB\n0\t1\t2\n10\t1.5\t3\n20\t2\t2\n");
  dialog.refreshPreview();
  QVERIFY(dialog.importable());
  QVERIFY(dialog.writeButton()->isEnabled());
  QVERIFY2(dialog.previewText().startsWith(
               QStringLiteral("2 genes, 1 input row, 1 time course, 3 time points\n")),
           qPrintable(dialog.previewText()));
  QVERIFY(dialog.previewText().contains(QStringLiteral("3 points, times 0 to 20")));
  // A floor that is not a number is refused, naming the field.
  dialog.floorField()->setText(QStringLiteral("tiny"));
  QVERIFY(!dialog.importable());
  QVERIFY(dialog.problemText().startsWith(QStringLiteral("Floor:")));
  // The named time column must be there.
  dialog.floorField()->clear();
  dialog.timeColumnField()->setText(QStringLiteral("Hours"));
  QVERIFY(!dialog.importable());

  // A FIFO among the tables, or as the prior links, is refused unread (reading it would hold the
  // window until a writer came).
  const QString fifo = workDir_->filePath(QStringLiteral("fifo.tsv"));
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QtImportDialog withFifo({table, fifo});
  QVERIFY(!withFifo.importable());
  QCOMPARE(withFifo.problemText(),
           QStringLiteral("cannot read %1: it is a FIFO (named pipe), not a regular file").arg(fifo));
  dialog.timeColumnField()->setText(QStringLiteral("Time"));
  QVERIFY(dialog.importable());
  dialog.priorField()->setText(fifo);
  QVERIFY(!dialog.importable());
  QVERIFY(dialog.problemText().contains(QStringLiteral("it is a FIFO")));
}

void QtMainWindowTest::droppedTableOpensTheImportAndItsDataFileIsChosen() {
  const QString table = workDir_->filePath(QStringLiteral("courses.csv"));
  writeFile(table, "time,a,b\n0,1,2\n1,2,3\n2,4,3\n\n0,1,1\n1,2,2\n");
  const QString written = workDir_->filePath(QStringLiteral("courses.dat"));
  QtMainWindow window;
  prepare(window, QString());
  QStringList listed;
  answerNextModal<QtImportDialog>(this, [&](QtImportDialog* dialog) {
    if (!dialog->isVisible() || !dialog->importable()) return;
    listed.clear();
    for (int i = 0; i < dialog->tableList()->count(); ++i) listed << dialog->tableList()->item(i)->text();
    dialog->setSaveChooser([&](QWidget*, const QString&) { return std::optional<QString>(written); });
    dialog->writeDataFile();
  });
  dropFile(window, table);
  QCOMPARE(listed, QStringList{table});
  QVERIFY(QFileInfo::exists(written));
  QCOMPARE(QString::fromStdString(window.logic().dataFilePath()).trimmed(), written);
  QCOMPARE(labelText(window, kLambdaStatusLine), QStringLiteral("2 time courses, 2 genes, 5 points"));

  // The results window's File > Import tables... opens the same dialog, with no table listed.
  window.showResults(ResultsWindowContent{});
  bool emptyList = false;
  answerNextModal<QtImportDialog>(this, [&](QtImportDialog* dialog) {
    emptyList = dialog->tableList()->count() == 0;
    dialog->reject();
  });
  auto* action = window.resultsWindow()->findChild<QAction*>(QStringLiteral("importTables"));
  QVERIFY(action != nullptr);
  action->trigger();
  QVERIFY(emptyList);
  QCOMPARE(QString::fromStdString(window.logic().dataFilePath()).trimmed(), written);
}

// A folder with a recorded result set: Results is enabled at start and opens it; Ctrl+Shift+O
// and `kintrace --results FOLDER` open it too; a folder without one leaves Results disabled.
void QtMainWindowTest::earlierResultsOpenFromResultsTheKeyAndTheCommandLine() {
  const QString out = workDir_->filePath(QStringLiteral("out"));
  const QString empty = workDir_->filePath(QStringLiteral("empty"));
  QVERIFY(QDir().mkpath(out) && QDir().mkpath(empty));
  RunSettings settings;
  settings.outputDirectory = out.toStdString();
  settings.threadCount = 1;
  const RunOutcome outcome = runInference(kExample.toStdString(), InferenceParameters{}, settings);
  QVERIFY2(outcome.ok(), outcome.status.message().c_str());

  const QString settingsFile = workDir_->filePath(QStringLiteral("kept.ini"));
  for (const QString& folder : {empty, out}) {
    QSettings kept(settingsFile, QSettings::IniFormat);
    kept.setValue(QStringLiteral("outputFolder"), folder);
    kept.sync();
    QtMainWindow window;
    window.setSettings(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.control(kResultsButton)->isEnabled(), folder == out);
    if (folder == empty) continue;
    QTest::mouseClick(button(window, kResultsButton), Qt::LeftButton);
    QtResultsWindow* results = window.resultsWindow();
    QVERIFY(results != nullptr && results->isVisible());
    QCOMPARE(results->summaryValue(QStringLiteral("Genes")), QStringLiteral("3"));
    QCOMPARE(results->summaryValue(QStringLiteral("Iterations")), QString::number(outcome.summary.iterations));
    results->close();

    // Ctrl+Shift+O asks for a folder, starting at the output folder, and opens it.
    QString startedAt;
    window.setFolderChooser([&](QWidget*, const QString& start) {
      startedAt = start;
      return std::optional<std::string>(out.toStdString());
    });
    QSignalSpy shown(&window, &QtMainWindow::resultsShown);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(startedAt, out);
    QVERIFY(results->isVisible());
  }

  // From the command line: the program opens the folder and saves its results window.
  const QString picture = workDir_->filePath(QStringLiteral("results.png"));
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), workDir_->filePath(QStringLiteral("config")));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(KINTRACE_WINDOW_PATH),
                {QStringLiteral("--results"), out, QStringLiteral("--results-screenshot"), picture});
  QVERIFY(program.waitForFinished(60000));
  QCOMPARE(program.exitCode(), 0);
  QImage saved(picture);
  QVERIFY(!saved.isNull());
  QVERIFY(saved.width() > 300 && saved.height() > 300);
}

// The close question once its run has ended, the first run's folder question with its buttons,
// the recent files that still exist, and Open's tooltip that tells of them.
void QtMainWindowTest::questionsAndRecentFilesBehaveAsOnTheDesktop() {
  QtMainWindow window;
  const QString settingsFile = workDir_->filePath(QStringLiteral("recent.ini"));
  const QString kept = workDir_->filePath(QStringLiteral("kept.dat"));
  QVERIFY(QFile::copy(kExample, kept));
  {
    QSettings recent(settingsFile, QSettings::IniFormat);
    recent.setValue(QStringLiteral("recentFiles"),
                    QStringList{kept, workDir_->filePath(QStringLiteral("gone.dat"))});
  }
  window.setSettings(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.recentFiles(), QStringList{kept});
  QVERIFY(button(window, kOpenButton)->toolTip().contains(QStringLiteral("right-click")));

  QString before;
  QString after;
  answerNextModal<QMessageBox>(this, [&](QMessageBox* box) {
    if (before.isEmpty()) {
      before = box->text();
      window.updateOpenQuestion("The run has ended.");
      after = box->text();
    }
    box->button(QMessageBox::No)->click();
  });
  QVERIFY(!window.askYesNo("A run is still working.", "Kintrace"));
  QCOMPARE(before, QStringLiteral("A run is still working."));
  QCOMPARE(after, QStringLiteral("The run has ended."));

  // The first run's folder question: Use this folder gives the proposal, Cancel nothing.
  const std::pair<QString, std::optional<std::string>> answers[] = {
      {QStringLiteral("&Use this folder"), std::optional<std::string>("/proposed/folder")},
      {QStringLiteral("Cancel"), std::nullopt}};
  for (const auto& [label, expected] : answers) {
    answerNextModal<QMessageBox>(this, [label = label](QMessageBox* box) {
      for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == label) candidate->click();
      }
    });
    QCOMPARE(window.askOutputFolder("Where?", "/proposed/folder"), expected);
  }
}

namespace {

// Ensembl-style identifiers for the DREAM4 genes G1..G10: all share their first 9 characters,
// which is all the data file keeps of a name.
QString ensembl(int gene) { return QStringLiteral("ENSG00000%1").arg(141500 + gene); }

// Checks that the results window shows the variables by their full names: the table's sources
// and targets, the picture's labels and the copied text, with the constant row the import adds
// as an input named "constant".
void expectFullNames(QtResultsWindow& results) {
  QStringList names;
  for (int g = 1; g <= 10; ++g) names << ensembl(g);
  QAbstractItemModel* table = results.linkTable()->model();
  QVERIFY(table->rowCount() > 0);
  QSet<QString> seen;
  for (int row = 0; row < table->rowCount(); ++row) {
    const QString source = table->index(row, 0).data().toString();
    const QString target = table->index(row, 2).data().toString();
    QVERIFY2(names.contains(source) || source == QStringLiteral("constant"), qPrintable(source));
    QVERIFY2(names.contains(target), qPrintable(target));
    QCOMPARE(table->index(row, 1).data().toString(),
             source == QStringLiteral("constant") ? QStringLiteral("input") : QStringLiteral("gene"));
    seen << source << target;
  }
  QCOMPARE(seen.size(), 11);  // every gene and the constant row take part in some link
  // The picture: the genes and, once inputs are shown, the constant row as a box.
  results.showInputs()->setChecked(true);
  results.shownLinks()->setValue(results.shownLinks()->maximum());
  QTRY_COMPARE(static_cast<int>(results.networkView()->layout().edges.size()),
               results.shownLinks()->maximum());
  QSet<QString> labels;
  for (const LaidOutNode& node : results.networkView()->layout().nodes) {
    labels << QString::fromStdString(node.name);
  }
  QCOMPARE(labels, seen);
  const QString copied = results.tableAsTsv(false);
  for (const QString& name : names) QVERIFY2(copied.contains(name + QLatin1Char('\t')), qPrintable(name));
  QVERIFY(!copied.contains(QStringLiteral("_00141")));  // no short form of the data file
  QCOMPARE(results.summaryValue(QStringLiteral("Input names")), QStringLiteral("constant"));
}

}  // namespace

// The DREAM4 10-gene table with Ensembl-style identifiers, imported through the dialog and run in
// the window, and run by the command line and opened as a folder: both results windows name the
// genes by their identifiers, never by the data file's short forms.
void QtMainWindowTest::fullNamesReachTheTableThePictureAndTheCopy() {
  if (!QFileInfo::exists(kDream4Table)) QSKIP("the shared DREAM4 tables are not here");
  QString text = QString::fromUtf8(readFile(kDream4Table));
  for (int g = 10; g >= 1; --g) {
    text.replace(QRegularExpression(QStringLiteral("\\bG%1\\b").arg(g)), ensembl(g));
  }
  const QString table = workDir_->filePath(QStringLiteral("ids.tsv"));
  writeFile(table, text.toUtf8());
  const QString dataFile = workDir_->filePath(QStringLiteral("ids.dat"));
  importDream4Times(table, dataFile);
  QVERIFY(QFileInfo::exists(dataFile + QStringLiteral(".names.tsv")));

  QtMainWindow window;
  prepare(window, dataFile);
  QSignalSpy finished(&window, &QtMainWindow::runFinished);
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  QTest::mouseClick(button(window, kInferButton), Qt::LeftButton);
  QVERIFY(!finished.isEmpty() || finished.wait(120000));
  for (const RecordedMessage& m : messages_) qWarning() << m.caption << m.text;
  QVERIFY(messages_.empty());
  QtResultsWindow* results = window.resultsWindow();
  QVERIFY(results != nullptr);
  expectFullNames(*results);
  if (QTest::currentTestFailed()) return;
  const QString afterRun = results->tableAsTsv(false);

  // The same data file run by the command line, its folder opened in the results window.
  const QString folder = workDir_->filePath(QStringLiteral("cli-run"));
  QVERIFY(QDir().mkpath(folder));
  QCOMPARE(runCli({QStringLiteral("infer"), dataFile, QStringLiteral("--quiet"),
                   QStringLiteral("--output-dir"), folder}),
           0);
  QVERIFY(results->openResultsFolder(folder));
  expectFullNames(*results);
  // GRN.tsv keeps every digit, so the opened folder's table is the one after the run.
  QCOMPARE(results->tableAsTsv(false), afterRun);
}

QTEST_MAIN(QtMainWindowTest)
#include "qt_main_window_test.moc"
