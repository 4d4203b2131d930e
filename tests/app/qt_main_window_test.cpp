// The Qt window, driven headless: its controls, typing, the file dialog answered by the test, a
// real run on the bundled example, a bad data file and the numerical warning box.

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include "app/control_ids.h"
#include "app_qt/qt_main_window.h"
#include "engine/run_inference.h"

using namespace kintrace;

namespace {

QString labelText(QtMainWindow& window, int id) {
  return qobject_cast<QLabel*>(window.control(id))->text();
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

}  // namespace

class QtMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Every test works in a fresh temporary working directory.
  void init() {
    workDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir_->isValid());
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir_->path()));
    messages_.clear();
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

 private:
  // Builds a window whose file dialog answers `path` and whose message boxes are recorded.
  void prepare(QtMainWindow& window, const QString& path) {
    window.setFileChooser([path](QWidget*, std::span<const FileFilter>) {
      return std::optional<std::string>(path.toStdString());
    });
    window.setMessagePresenter([this](QWidget*, const QString& text, const QString& caption) {
      messages_.push_back({text, caption});
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }

  std::unique_ptr<QTemporaryDir> workDir_;
  QString previousDir_;
  std::vector<RecordedMessage> messages_;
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
  const int expected[] = {kOpenButton, kAboutButton, kExitButton, kLambdaField,
                          kInferButton, kLinkThresholdField, kCoexpressionField, kOpenButton};
  QWidget* current = window.control(kOpenButton);
  for (std::size_t i = 1; i < std::size(expected); ++i) {
    do {
      current = current->nextInFocusChain();
    } while (current->focusPolicy() == Qt::NoFocus || current == window.progressBar() ||
             current == &window);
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
  QTest::keyClicks(lambda, "0.5");
  QCOMPARE(window.logic().parameters().lambda, 0.5);
  QCOMPARE(labelText(window, kLambdaStatusLine), QStringLiteral("0.500000000000000"));
  QVERIFY(labelText(window, kMainStatusLine).isEmpty());

  window.setControlText(kLinkThresholdField, "abc");
  QVERIFY(labelText(window, kMainStatusLine).isEmpty());
  QCOMPARE(window.logic().parameters().linkStrengthThreshold, 0.000001);
}

void QtMainWindowTest::openAnsweredByTheTestShowsThePath() {
  QtMainWindow window;
  const QString path = workDir_->filePath(QStringLiteral("chosen.dat"));
  prepare(window, path);
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
  QCOMPARE(labelText(window, kPathStatusLine), path.leftJustified(260, QLatin1Char(' ')));
  QCOMPARE(labelText(window, kMainStatusLine),
           QStringLiteral("Status: Multiple Microarray Datasets are ready "));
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
  QVERIFY(labelText(window, kPathStatusLine).isEmpty());
  // The window's run writes exactly what the command line's engine call writes with the same
  // (default) parameters.
  const QString engineDir = workDir_->filePath(QStringLiteral("engine"));
  QVERIFY(QDir().mkpath(engineDir));
  RunSettings settings;
  settings.outputDirectory = engineDir.toStdString();
  const RunOutcome direct =
      runInference(KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat", InferenceParameters{},
                   settings);
  QVERIFY2(direct.ok(), direct.message.c_str());
  for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"}) {
    const QByteArray fromWindow = readFile(workDir_->filePath(QString::fromLatin1(name)));
    QVERIFY2(!fromWindow.isEmpty(), name);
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

// Calls `answer` with the first modal widget of type T that appears, polling the event loop.
template <typename T, typename Answer>
void answerNextModal(QObject* context, Answer answer) {
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, context, [poll, answer] {
    if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      answer(modal);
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
      for (int i = 0; i < types->count(); ++i) fileTypes << types->itemText(i);
    }
    dialog->selectFile(missing);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, reached through the public base
  });
  QTest::mouseClick(button(window, kOpenButton), Qt::LeftButton);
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

QTEST_MAIN(QtMainWindowTest)
#include "qt_main_window_test.moc"
