// The results window, headless: a large layout that leaves the window responsive, the size on a
// small screen, the table's order and widths, clicks on nodes, the convergence plot's ticks, the
// menu bar and its save dialogs, and earlier results folders opened from the menu.

#include <QAction>
#include <QCheckBox>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QChart>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsItem>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <filesystem>
#include <memory>
#include <set>

#include "isolated_user_settings.h"
#include "app/network_picture_choices.h"
#include "app/results_summary.h"
#include "app_qt/elided_label.h"
#include "app_qt/link_table_model.h"
#include "app_qt/network_view.h"
#include "app_qt/qt_results_window.h"
#include "app_qt/user_manual.h"
#include "app/results_folder.h"
#include "engine/run_inference.h"
#include "test_support/comma_decimal_locale.h"

using namespace kintrace;

namespace {

// A dense network of `genes` genes named G1 ... with weights and deviations from a fixed linear
// congruential sequence (weights in (-1, 1), none zero), so that every one of the genes^2 entries
// is a link.
ResultsWindowContent denseContent(int genes, std::vector<double> objectives = {1.0, 0.5}) {
  std::uint64_t state = 977;
  const auto next = [&state] {
    state = (state * 1103515245u + 12345u) % 2147483648u;
    return static_cast<double>(state) / 2147483648.0;
  };
  ResultsWindowContent content;
  content.title = "Results: generated";
  content.linkThreshold = 1e-6;
  RunResults& results = content.results;
  results.geneCount = genes;
  results.variableCount = genes;
  for (int i = 1; i <= genes; ++i) results.names.push_back("G" + std::to_string(i));
  for (int k = 0; k < genes * genes; ++k) {
    results.network.push_back((next() - 0.5) * 1.99 + (k % 2 == 0 ? 1e-3 : -1e-3));
    results.deviation.push_back(next() * 0.1);
  }
  results.objectives = std::move(objectives);
  return content;
}

const QString kExample = QStringLiteral(KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat");

}  // namespace

class QtResultsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The user's own settings (the remembered window size) must not steer the tests.
  void initTestCase() {
    settings_ = std::make_unique<testing::IsolatedUserSettings>();
    QVERIFY(settings_->isValid());
  }
  void init() { QSettings(QStringLiteral("Kintrace"), QStringLiteral("kintrace")).clear(); }

  void largeLayoutLeavesTheWindowResponsive();
  void fitsTheScreenAndRemembersItsSize();
  void tableSortsNamesNaturallyAndWeightsByMagnitude();
  void clickOnANodeSelectsItsLinks();
  void smallNetworkIsNoHairball();
  void convergenceTicksAreWholeIterations_data();
  void convergenceTicksAreWholeIterations();
  void menuKeysAndSaveDialogs();
  void savesReplaceALinkAndIgnoreTheLocale();
  void opensAnEarlierResultsFolder();
  void manualIsTheInstalledOneElseTheSourceTreesOne();
  void inputsAreDrawnAsBoxesAndNeverAsTargets();
  void millionLinksSortInTheBackground();
  void largeNetworksAreListedInTheBackground();
  void shortValuesWholeAndTheNetworkHalfTheHeight();
  void failuresSayWhy();
  void manualOpensRenderedInAHelpWindow();

 private:
  std::unique_ptr<testing::IsolatedUserSettings> settings_;
};

void QtResultsWindowTest::largeLayoutLeavesTheWindowResponsive() {
  QtResultsWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.setContent(denseContent(150));
  NetworkView* view = window.networkView();
  QTRY_VERIFY_WITH_TIMEOUT(!view->layoutPending(), 60000);
  // 150 genes: 50 links at first; the spin box stops at 500 and a note says so.
  QCOMPARE(window.shownLinks()->value(), 50);
  QCOMPARE(window.shownLinks()->maximum(), kMostDrawnLinks);
  QVERIFY(!window.drawnNote()->isHidden());
  // It counts the links the summary counts, all 150 x 150, and says the 150 self-links are left
  // out of the picture.
  QVERIFY2(window.drawnNote()->text().contains(
               QStringLiteral("500 of the 22500 links (150 self-links not drawn); the Links tab "
                              "lists them all but the self-links.")),
           qPrintable(window.drawnNote()->text()));
  QCOMPARE(window.linkTable()->model()->rowCount(), 22500 - 150);
  // Self-links ticked on the Links tab: the table lists them and the note says so.
  window.tableSelfLinks()->setChecked(true);
  QVERIFY(window.selfLinks()->isChecked());
  QCOMPARE(window.linkTable()->model()->rowCount(), 22500);
  QVERIFY2(window.drawnNote()->text().endsWith(
               QStringLiteral("500 of the 22500 links; the Links tab lists them all.")),
           qPrintable(window.drawnNote()->text()));
  window.selfLinks()->setChecked(false);
  QVERIFY(!window.tableSelfLinks()->isChecked());
  QTRY_VERIFY_WITH_TIMEOUT(!view->layoutPending(), 60000);

  // Layouts from here on wait for the test's word (at most 10 s) before they start, so that one
  // is surely running while the window is probed; a layout on the window's own thread would
  // keep the window from handling anything until then.
  std::atomic<bool> go{false};
  view->setLayoutFunction([&go](const std::vector<std::string>& names,
                                const std::vector<ResultLink>& links) {
    for (int waited = 0; !go && waited < 10000; waited += 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return layoutNetwork(names, links);
  });

  // Typing 1500 takes nothing until Enter: no layout per keystroke; then 500 are drawn.
  QSignalSpy shown(view, &NetworkView::networkShown);
  window.shownLinks()->setFocus();
  window.shownLinks()->selectAll();
  QTest::keyClicks(window.shownLinks(), QStringLiteral("1500"));
  QTest::qWait(400);
  QVERIFY(!view->layoutPending());
  QCOMPARE(shown.count(), 0);
  QTest::keyClick(window.shownLinks(), Qt::Key_Return);
  QTRY_VERIFY(view->layoutPending());
  QVERIFY(!view->busyMark()->isHidden());

  // While the layout runs, the window takes events: a timer fires and typing reaches a field.
  bool pendingWhenHandled = false;
  QTimer::singleShot(0, &window, [&] { pendingWhenHandled = view->layoutPending(); });
  QTest::keyClicks(window.geneFilter(), QStringLiteral("G7"));
  QCOMPARE(window.geneFilter()->text(), QStringLiteral("G7"));
  QTest::qWait(20);
  QVERIFY(pendingWhenHandled);
  QVERIFY(view->layoutPending());

  // Newer requests while one runs replace each other: only the newest is drawn after it.
  window.shownLinks()->setValue(300);
  QTest::qWait(400);
  window.shownLinks()->setValue(420);
  QTest::qWait(400);
  QVERIFY(view->layoutPending());
  QCOMPARE(shown.count(), 0);
  go = true;
  QTRY_VERIFY_WITH_TIMEOUT(!view->layoutPending(), 120000);
  QCOMPARE(view->layout().edges.size(), std::size_t{420});
  // The held layout of 500 links and the newest: the one of 300 was never laid out.
  QCOMPARE(shown.count(), 1);
  QVERIFY(view->busyMark()->isHidden());

  // Labels stay readable: the picture is not shrunk below the smallest label size.
  QVERIFY(view->transform().m11() >= view->smallestScale() - 1e-9);
}

void QtResultsWindowTest::fitsTheScreenAndRemembersItsSize() {
  QSize remembered;
  {
    QtResultsWindow window;
    window.setContent(denseContent(12));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    QVERIFY2(window.frameGeometry().width() <= available.width() &&
                 window.frameGeometry().height() <= available.height(),
             qPrintable(QStringLiteral("window %1x%2 on a screen of %3x%4")
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    // Its layout can also shrink to the screen: nothing demands more room than there is.
    const QSize least = window.minimumSizeHint();
    QVERIFY2(least.width() <= available.width() && least.height() <= available.height(),
             qPrintable(QStringLiteral("needs at least %1x%2").arg(least.width()).arg(least.height())));
    remembered = ((window.size() * 3) / 4).expandedTo(least);
    window.resize(remembered);
    QTRY_COMPARE(window.size(), remembered);
    window.close();
  }
  QtResultsWindow again;
  again.show();
  QVERIFY(QTest::qWaitForWindowExposed(&again));
  QCOMPARE(again.size(), remembered);
}

void QtResultsWindowTest::tableSortsNamesNaturallyAndWeightsByMagnitude() {
  QtResultsWindow window;
  window.setContent(denseContent(150));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.tabs()->setCurrentIndex(1);
  QTableView* table = window.linkTable();
  QAbstractItemModel* model = table->model();

  // By source: G1 ... G9 before G10, G100 after G99.
  table->sortByColumn(0, Qt::AscendingOrder);
  std::vector<int> order;
  for (int row = 0; row < model->rowCount(); ++row) {
    const int number = model->index(row, 0).data().toString().mid(1).toInt();
    if (order.empty() || order.back() != number) order.push_back(number);
  }
  std::vector<int> expected(150);
  for (int k = 0; k < 150; ++k) expected[static_cast<std::size_t>(k)] = k + 1;
  QCOMPARE(order, expected);

  // By weight: the magnitudes fall whatever the sign.
  table->sortByColumn(3, Qt::DescendingOrder);
  double previous = INFINITY;
  bool bothSigns[2] = {false, false};
  for (int row = 0; row < model->rowCount(); ++row) {
    const double weight = model->index(row, 3).data().toDouble();
    QVERIFY2(std::fabs(weight) <= previous, qPrintable(QString::number(row)));
    previous = std::fabs(weight);
    bothSigns[weight > 0 ? 1 : 0] = true;
  }
  QVERIFY(bothSigns[0] && bothSigns[1]);

  // Numbers right-aligned, never wrapped, and their column wide enough for every shown text.
  QVERIFY(!table->wordWrap());
  const QFontMetrics metrics(table->font());
  for (int column : {3, 5, 6}) {
    const int alignment = model->index(0, column).data(Qt::TextAlignmentRole).toInt();
    QVERIFY(alignment & Qt::AlignRight);
    int widest = 0;
    for (int row = 0; row < model->rowCount(); row += 7) {
      const QString text = QLocale().toString(model->index(row, column).data().toDouble(), 'g', 6);
      widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    QVERIFY2(table->columnWidth(column) > widest,
             qPrintable(QStringLiteral("column %1: %2 for %3").arg(column).arg(table->columnWidth(column)).arg(widest)));
  }
}

void QtResultsWindowTest::clickOnANodeSelectsItsLinks() {
  QtResultsWindow window;
  window.setContent(denseContent(6));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  NetworkView* view = window.networkView();
  QTRY_VERIFY(!view->layoutPending());
  QVERIFY(!view->layout().nodes.empty());
  const LaidOutNode node = view->layout().nodes.front();
  const QPoint at = view->mapFromScene(QPointF(node.centre.x, node.centre.y));
  QSignalSpy clicked(view, &NetworkView::nodeClicked);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QCOMPARE(clicked.count(), 1);
  QCOMPARE(clicked.front().front().toInt(), node.variable);

  // Every link into or out of the gene that the table lists (its self-link is not listed until
  // asked for) is selected, in the table now shown, and nothing else.
  QCOMPARE(window.tabs()->currentIndex(), 1);
  const QString name = QString::fromStdString(node.name);
  std::size_t expected = 0;
  for (const ResultLink& link : window.links()) {
    expected += link.source != link.target &&
                        (link.source == node.variable || link.target == node.variable)
                    ? 1
                    : 0;
  }
  const QModelIndexList selected = window.linkTable()->selectionModel()->selectedRows();
  QCOMPARE(static_cast<std::size_t>(selected.size()), expected);
  for (const QModelIndex& index : selected) {
    QAbstractItemModel* model = window.linkTable()->model();
    QVERIFY(model->index(index.row(), 0).data().toString() == name ||
            model->index(index.row(), 2).data().toString() == name);
  }
}

void QtResultsWindowTest::smallNetworkIsNoHairball() {
  // Ten genes, every pair linked: twenty links at first, legible labels in the picture.
  QtResultsWindow window;
  window.setContent(denseContent(10));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.shownLinks()->value(), 20);
  QTRY_VERIFY(!window.networkView()->layoutPending());
  QCOMPARE(window.networkView()->layout().edges.size(), std::size_t{20});
  QVERIFY(window.drawnNote()->isHidden());
  const QString legend = window.legend()->text();
  QVERIFY(legend.contains(NetworkView::activationColour().name() + QStringLiteral("\">&#8594; activation")));
  QVERIFY(legend.contains(NetworkView::repressionColour().name() + QStringLiteral("\">&#8867; repression")));
  QVERIFY(legend.contains(QStringLiteral("|weight|")));
  const double labelPixels =
      QFontMetricsF(QFont(QString(), 12), window.networkView()).height() *
      window.networkView()->transform().m11();
  QVERIFY2(labelPixels >= NetworkView::kSmallestLabelPixels - 1e-9, qPrintable(QString::number(labelPixels)));
}

void QtResultsWindowTest::convergenceTicksAreWholeIterations_data() {
  QTest::addColumn<int>("iterations");
  QTest::addColumn<bool>("spansDecades");
  QTest::newRow("two") << 2 << false;
  QTest::newRow("three") << 3 << false;
  QTest::newRow("seventeen") << 17 << true;
  QTest::newRow("hundred") << 100 << true;
}

void QtResultsWindowTest::convergenceTicksAreWholeIterations() {
  QFETCH(int, iterations);
  QFETCH(bool, spansDecades);
  std::vector<double> objectives;
  // Halving from 0.8: within one decade for 2 or 3 iterations, several for more.
  for (int k = 0; k < iterations; ++k) objectives.push_back(0.8 * std::pow(0.5, k));
  QtResultsWindow window;
  window.setContent(denseContent(3, objectives));
  auto* x = qobject_cast<QValueAxis*>(window.chart()->axes(Qt::Horizontal).front());
  QVERIFY(x != nullptr);
  QCOMPARE(x->min(), 1.0);
  QCOMPARE(x->max(), static_cast<double>(iterations));
  QCOMPARE(x->tickType(), QValueAxis::TicksDynamic);
  QCOMPARE(x->tickAnchor(), 1.0);
  const double step = x->tickInterval();
  QCOMPARE(step, std::round(step));
  QVERIFY(step >= 1.0);
  QVERIFY((iterations - 1) / step + 1 <= 10);
  if (iterations <= 10) QCOMPARE(step, 1.0);  // every iteration labelled, each once

  // Several objective labels: five on a linear axis within a decade; a log axis beyond.
  QAbstractAxis* y = window.chart()->axes(Qt::Vertical).front();
  if (spansDecades) {
    QCOMPARE(y->type(), QAbstractAxis::AxisTypeLogValue);
  } else {
    auto* linear = qobject_cast<QValueAxis*>(y);
    QVERIFY(linear != nullptr);
    QCOMPARE(linear->tickCount(), 5);
    QVERIFY(linear->min() <= objectives.back() && linear->max() >= objectives.front());
  }

  // Hovering a point shows its iteration and value.
  emit window.objectiveSeries()->hovered(QPointF(2.0, objectives[1]), true);
  QCOMPARE(window.hoveredPointText(), QStringLiteral("Iteration 2: objective 0.4"));
}

void QtResultsWindowTest::menuKeysAndSaveDialogs() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  ResultsWindowContent content = denseContent(4);
  content.outputFolder = folder.path().toStdString();
  content.summary = {{"Data file", "/a/very/long/folder/name/that/goes/on/and/on/and/on/for/ever/"
                                   "and/ever/until/it/reaches/the/file/DREAM4_size100_1.p1.dat"}};
  QtResultsWindow window;
  window.setContent(content);
  std::vector<QtResultsWindow::SaveRequest> requests;
  QString answer;
  QString filter;
  window.setSaveChooser([&](QWidget*, const QtResultsWindow::SaveRequest& request, QString& chosen) {
    requests.push_back(request);
    chosen = filter;
    return answer;
  });
  std::vector<QString> messages;
  window.setMessagePresenter([&](QWidget*, const QString&, const QString& text) { messages.push_back(text); });
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(!window.networkView()->layoutPending());

  // The menus and their keys.
  const struct {
    const char* name;
    QKeySequence keys;
  } actions[] = {{"openResults", {}}, {"importTables", {}}, {"savePicture", QKeySequence(Qt::CTRL | Qt::Key_S)},
                 {"exportLinks", QKeySequence(Qt::CTRL | Qt::Key_E)}, {"close", QKeySequence(Qt::CTRL | Qt::Key_W)},
                 {"manual", QKeySequence(Qt::Key_F1)}, {"about", {}}};
  for (const auto& a : actions) {
    QAction* action = window.action(QString::fromLatin1(a.name));
    QVERIFY2(action != nullptr, a.name);
    QCOMPARE(action->shortcut(), a.keys);
  }
  const QStringList menus = {window.menuBar()->actions()[0]->text(), window.menuBar()->actions()[1]->text()};
  QCOMPARE(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Help")}));

  QSignalSpy import(&window, &QtResultsWindow::importTablesRequested);
  window.action(QStringLiteral("importTables"))->trigger();
  QCOMPARE(import.count(), 1);

  // Save picture: starts in the output folder with a suggested name; the chosen filter's suffix
  // is added, a typed suffix decides the format.
  const struct {
    const char* typed;
    const char* filterChosen;
    const char* written;
    QByteArray start;
  } saves[] = {{"picture", "SVG images (*.svg)", "picture.svg", "<?xml"},
               {"plain", "PNG images (*.png)", "plain.png", "\x89PNG"},
               {"typed.svg", "PNG images (*.png)", "typed.svg", "<?xml"}};
  for (const auto& save : saves) {
    answer = folder.filePath(QString::fromLatin1(save.typed));
    filter = QString::fromLatin1(save.filterChosen);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(requests.back().startPath, folder.filePath(QStringLiteral("network.png")));
    QFile written(folder.filePath(QString::fromLatin1(save.written)));
    QVERIFY2(written.open(QIODevice::ReadOnly), save.written);
    QVERIFY2(written.readAll().startsWith(save.start), save.written);
  }
  QCOMPARE(requests.back().filters,
           (QStringList{QStringLiteral("PNG images (*.png)"), QStringLiteral("SVG images (*.svg)")}));

  // Export links: the table as text, under the suggested name's suffix.
  answer = folder.filePath(QStringLiteral("links"));
  filter = QString();
  QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
  QCOMPARE(requests.back().startPath, folder.filePath(QStringLiteral("links.tsv")));
  QFile links(folder.filePath(QStringLiteral("links.tsv")));
  QVERIFY(links.open(QIODevice::ReadOnly));
  QCOMPARE(links.readAll().count('\n'), 16 - 4 + 1);  // the rows shown: no self-links
  QVERIFY(messages.empty());

  // A place that cannot be written is said so.
  answer = folder.filePath(QStringLiteral("no/such/folder/links.tsv"));
  window.action(QStringLiteral("exportLinks"))->trigger();
  QCOMPARE(messages.size(), std::size_t{1});
  QVERIFY(messages[0].contains(QStringLiteral("no/such/folder/links.tsv")));

  // The long path is elided in the summary with the whole of it as tooltip.
  auto* label = window.summaryBox()->findChild<ElidedLabel*>();
  QVERIFY(label != nullptr);
  QCOMPARE(label->toolTip(), QString::fromStdString(content.summary[0].value));
  QVERIFY(label->text() != label->toolTip());
  QVERIFY(label->text().startsWith(QStringLiteral("/a/")));
  QVERIFY(label->text().endsWith(QStringLiteral(".p1.dat")));

  // Ctrl+W and Escape close.
  QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
  QVERIFY(!window.isVisible());
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTest::keyClick(&window, Qt::Key_Escape);
  QVERIFY(!window.isVisible());
}

// Export links and Save picture put their file in place of a symbolic link at the chosen name
// (the link's target keeps its bytes), and the exported numbers are the same under a locale
// whose decimal mark is a comma (Qt sets the C locale from the environment when a window starts).
void QtResultsWindowTest::savesReplaceALinkAndIgnoreTheLocale() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  ResultsWindowContent content = denseContent(3);
  content.results.network[0] = 0.5;
  content.results.deviation[0] = 0.25;
  content.outputFolder = folder.path().toStdString();
  QtResultsWindow window;
  window.setContent(content);
  // The exported table lists the self-link (0, 0) too, whose deviation is 0.25.
  window.selfLinks()->setChecked(true);
  QVERIFY(window.tableSelfLinks()->isChecked());
  QString answer;
  QString filter;
  window.setSaveChooser([&](QWidget*, const QtResultsWindow::SaveRequest&, QString& chosen) {
    chosen = filter;
    return answer;
  });
  std::vector<QString> messages;
  window.setMessagePresenter(
      [&](QWidget*, const QString&, const QString& text) { messages.push_back(text); });
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(!window.networkView()->layoutPending());

  const std::filesystem::path base = folder.path().toStdString();
  const auto readAll = [](const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const struct {
    const char* name;
    const char* action;
    const char* filterChosen;
    QByteArray start;
  } saves[] = {{"links.tsv", "exportLinks", "", "source\t"},
               {"net.png", "savePicture", "PNG images (*.png)", "\x89PNG"},
               {"net.svg", "savePicture", "SVG images (*.svg)", "<?xml"}};
  for (const auto& save : saves) {
    const std::filesystem::path target = base / (std::string("target-of-") + save.name);
    {
      QFile file(QString::fromStdString(target.string()));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("mine\n");
    }
    std::filesystem::create_symlink(target, base / save.name);
    answer = QString::fromStdString((base / save.name).string());
    filter = QString::fromLatin1(save.filterChosen);
    window.action(QString::fromLatin1(save.action))->trigger();
    QVERIFY2(messages.empty(), save.name);
    QVERIFY2(!std::filesystem::is_symlink(base / save.name), save.name);
    QVERIFY2(readAll(base / save.name).startsWith(save.start), save.name);
    QCOMPARE(readAll(target), QByteArray("mine\n"));
  }

  // The table's numbers in the shortest or 17-digit form, never with a comma; the same bytes
  // whatever the locale.
  const QByteArray inC = readAll(base / "links.tsv");
  QVERIFY(inC.contains("\t0.5\t") && inC.contains("\t0.25\t") && !inC.contains(','));
  {
    kintrace::testing::CommaDecimalLocale comma;
    QVERIFY2(comma.active(), comma.problem().c_str());
    answer = QString::fromStdString((base / "links-comma.tsv").string());
    filter = QString();
    window.action(QStringLiteral("exportLinks"))->trigger();
  }
  QCOMPARE(readAll(base / "links-comma.tsv"), inC);
}

void QtResultsWindowTest::opensAnEarlierResultsFolder() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  RunSettings settings;
  settings.outputDirectory = folder.path().toStdString();
  settings.threadCount = 1;
  const RunOutcome outcome = runInference(kExample.toStdString(), InferenceParameters{}, settings);
  QVERIFY2(outcome.ok(), outcome.status.message().c_str());
  const QString broken = folder.filePath(QStringLiteral("broken"));
  QVERIFY(QDir().mkpath(broken));

  QtResultsWindow window;
  window.setContent(denseContent(5));
  QString chosen;
  QString startedAt;
  window.setFolderChooser([&](QWidget*, const QString& start) {
    startedAt = start;
    return chosen;
  });
  std::vector<QString> messages;
  window.setMessagePresenter([&](QWidget*, const QString&, const QString& text) { messages.push_back(text); });
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  chosen = folder.path();
  window.action(QStringLiteral("openResults"))->trigger();
  QVERIFY(messages.empty());
  QCOMPARE(window.content().results.names,
           (std::vector<std::string>{"geneA", "geneB", "geneC", "Input1"}));
  QCOMPARE(window.summaryValue(QStringLiteral("Iterations")), QString::number(outcome.summary.iterations));
  QCOMPARE(window.objectiveSeries()->count(), outcome.summary.iterations);
  QCOMPARE(window.summaryValue(QStringLiteral("Output folder")), QDir::cleanPath(folder.path()));

  // A folder without results: the message names the missing file and the window keeps its content.
  chosen = broken;
  window.action(QStringLiteral("openResults"))->trigger();
  QCOMPARE(startedAt, QDir::cleanPath(folder.path()));
  QCOMPARE(messages.size(), std::size_t{1});
  QVERIFY2(messages[0].startsWith(QDir(broken).filePath(QStringLiteral("GRN.tsv: not found"))),
           qPrintable(messages[0]));
  QCOMPARE(window.content().results.names.size(), std::size_t{4});
}

void QtResultsWindowTest::manualIsTheInstalledOneElseTheSourceTreesOne() {
  QTemporaryDir prefix;
  QVERIFY(prefix.isValid());
  const QString bin = prefix.filePath(QStringLiteral("bin"));
  QVERIFY(QDir().mkpath(bin));
  // Nothing installed: the source tree's manual, or its README.
  const QString sourceManual = QStringLiteral(KINTRACE_SOURCE_DIR "/docs/manual.md");
  const QString fromSource = QFile::exists(sourceManual)
                                 ? sourceManual
                                 : QStringLiteral(KINTRACE_SOURCE_DIR "/README.md");
  QCOMPARE(userManualPath(bin), QDir::cleanPath(fromSource));
  // Installed documentation comes first, its manual before its README.
  const QString doc = prefix.filePath(QStringLiteral("share/doc/kintrace"));
  QVERIFY(QDir().mkpath(doc));
  for (const QString& name : {QStringLiteral("README.md"), QStringLiteral("manual.md")}) {
    QFile file(QDir(doc).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(userManualPath(bin), QDir(doc).filePath(name));
  }
}

// On a 1280 x 900 screen at scale factor 2 (run so by CTest) the window is 576 x 405 of its own
// units: the summary's short values (numbers, versions, times) are shown whole, long ones (paths,
// checksums) shortened, and the network keeps at least half of the window's height.
void QtResultsWindowTest::shortValuesWholeAndTheNetworkHalfTheHeight() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  RunSettings settings;
  settings.outputDirectory = folder.path().toStdString();
  settings.threadCount = 1;
  QVERIFY(runInference(kExample.toStdString(), InferenceParameters{}, settings).ok());
  ResultsWindowContent content;
  std::string message;
  QVERIFY2(loadResultsFolder(folder.path().toStdString(), content, message), message.c_str());
  // A deep folder and data file, as users have them.
  content.summary.front().value =
      "/home/someone/projects/2027/expression/arrays/irma/two_time_courses.dat";
  QtResultsWindow window;
  window.setContent(content);
  const QSize shownOnTheScreen = QSize(1280, 900) * 0.9 / window.devicePixelRatioF();
  window.resize(shownOnTheScreen);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(!window.networkView()->layoutPending());
  QTest::qWait(50);

  int whole = 0;
  for (const ElidedLabel* label : window.summaryBox()->findChildren<ElidedLabel*>()) {
    const QString full = label->fullText();
    if (full.size() <= 24) {
      QVERIFY2(label->text() == full, qPrintable(label->text() + QStringLiteral(" for ") + full));
      ++whole;
    }
  }
  QVERIFY(whole >= 15);
  QVERIFY2(window.networkView()->height() * 2 >= window.height(),
           qPrintable(QStringLiteral("network %1 of %2").arg(window.networkView()->height()).arg(window.height())));
}

// A million links (1,000 genes, every pair linked): sorting by a column and filtering run off the
// window's thread, which handles its events meanwhile; the rows then come in the new order, and
// the picture draws no more than its cap.
void QtResultsWindowTest::millionLinksSortInTheBackground() {
  QtResultsWindow window;
  const ResultsWindowContent content = denseContent(1000);
  // The links the table lists: every entry beyond the threshold but the self-links.
  int beyond = 0;
  for (std::size_t k = 0; k < content.results.network.size(); ++k) {
    beyond += k % 1001 != 0 && std::fabs(content.results.network[k]) > content.linkThreshold;
  }
  QVERIFY(beyond > 998000);
  window.setContent(content);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.tabs()->setCurrentIndex(1);
  QTableView* table = window.linkTable();
  QAbstractItemModel* model = table->model();
  QCOMPARE(model->rowCount(), beyond);
  QTRY_VERIFY_WITH_TIMEOUT(!window.networkView()->layoutPending(), 60000);
  QVERIFY(static_cast<int>(window.networkView()->layout().edges.size()) <= kMostDrawnLinks);

  table->sortByColumn(0, Qt::AscendingOrder);
  // The sort of a million names by natural order has not finished on return: it runs elsewhere.
  QVERIFY(window.linkModel()->reordering());
  bool handledWhileSorting = false;
  QTimer::singleShot(0, &window, [&] { handledWhileSorting = window.linkModel()->reordering(); });
  QTRY_VERIFY_WITH_TIMEOUT(!window.reorderingNote()->isHidden() || !window.linkModel()->reordering(),
                           5000);
  QTRY_VERIFY_WITH_TIMEOUT(!window.linkModel()->reordering(), 60000);
  QVERIFY(handledWhileSorting);
  QVERIFY(window.reorderingNote()->isHidden());
  // G1 is the first source, G1000 the last.
  QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("G1"));
  QCOMPARE(model->index(model->rowCount() - 1, 0).data().toString(), QStringLiteral("G1000"));
  for (int row = 1; row < model->rowCount(); row += 9973) {
    const int previous = model->index(row - 1, 0).data().toString().mid(1).toInt();
    QVERIFY(previous <= model->index(row, 0).data().toString().mid(1).toInt());
  }

  // The filter too: G999 names the links into and out of it (its self-link is not listed).
  int named = 0;
  const std::size_t gene = 998;
  for (std::size_t k = 0; k < 1000; ++k) {
    const double into = content.results.network[k * 1000 + gene];
    const double outOf = content.results.network[gene * 1000 + k];
    named += k != gene && std::fabs(into) > content.linkThreshold ? 1 : 0;
    named += k != gene && std::fabs(outOf) > content.linkThreshold ? 1 : 0;
  }
  window.geneFilter()->setText(QStringLiteral("G999"));
  QTRY_VERIFY_WITH_TIMEOUT(!window.linkModel()->reordering(), 60000);
  QCOMPARE(model->rowCount(), named);
}

// A network beyond the listing threshold (lowered here) is listed on a worker thread: the table
// is empty and a note shows until the list is ready; content set again meanwhile wins.
void QtResultsWindowTest::largeNetworksAreListedInTheBackground() {
  const auto beyondThreshold = [](const ResultsWindowContent& content) {
    int beyond = 0;
    for (double w : content.results.network) beyond += std::fabs(w) > content.linkThreshold ? 1 : 0;
    return beyond;
  };
  QtResultsWindow window;
  window.setListingThreshold(0);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QSignalSpy shown(&window, &QtResultsWindow::linksShown);
  const ResultsWindowContent first = denseContent(300);
  const ResultsWindowContent second = denseContent(40);
  window.setContent(first);
  // The summary's content is there at once; the links follow.
  QCOMPARE(window.content().title, first.title);
  QVERIFY(window.links().empty());
  QVERIFY(!window.listingNote()->isHidden());
  window.setContent(second);
  QTRY_VERIFY_WITH_TIMEOUT(window.listingNote()->isHidden(), 30000);
  QTest::qWait(100);  // the first list, if it finishes later, must not replace the second
  QCOMPARE(static_cast<int>(window.links().size()), beyondThreshold(second));
  // The table lists them but the 40 self-links.
  QCOMPARE(window.linkTable()->model()->rowCount(), beyondThreshold(second) - 40);
  QVERIFY(window.shownLinks()->value() > 0);
}

// Three genes and two input rows, the second named as the import names its constant row: every
// entry 0.5, so each row of a gene has five links and each row of an input none that counts.
void QtResultsWindowTest::inputsAreDrawnAsBoxesAndNeverAsTargets() {
  for (const bool constantOnly : {false, true}) {
    QtResultsWindow window;
    ResultsWindowContent content;
    content.title = "Results: inputs";
    content.linkThreshold = 1e-6;
    RunResults& results = content.results;
    results.geneCount = 3;
    results.variableCount = constantOnly ? 4 : 5;
    results.names = constantOnly ? std::vector<std::string>{"g1", "g2", "g3", "constant"}
                                 : std::vector<std::string>{"g1", "g2", "g3", "light", "constant"};
    const auto n = static_cast<std::size_t>(results.variableCount);
    results.network.assign(n * n, 0.5);
    results.deviation.assign(n * n, 0.1);
    window.setContent(content);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int inputs = results.variableCount - 3;

    // The table: links into the genes only, the source's kind beside it.
    QAbstractItemModel* model = window.linkTable()->model();
    QCOMPARE(model->rowCount(), 3 * results.variableCount - 3);  // no self-links until asked
    int fromInputs = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
      const QString target = model->index(row, 2).data().toString();
      QVERIFY2(target.startsWith(QLatin1Char('g')), qPrintable(target));
      const bool input = !model->index(row, 0).data().toString().startsWith(QLatin1Char('g'));
      QCOMPARE(model->index(row, 1).data().toString(),
               input ? QStringLiteral("input") : QStringLiteral("gene"));
      fromInputs += input ? 1 : 0;
    }
    QCOMPARE(fromInputs, 3 * inputs);

    // Real inputs are shown at first, the import's constant row alone is not.
    QVERIFY(!window.showInputs()->isHidden());
    QCOMPARE(window.showInputs()->isChecked(), !constantOnly);
    window.showInputs()->setChecked(true);
    window.shownLinks()->setValue(window.shownLinks()->maximum());
    QTRY_VERIFY(!window.networkView()->layoutPending());
    QTRY_COMPARE(static_cast<int>(window.networkView()->layout().edges.size()),
                 3 * results.variableCount - 3);  // all but the three self-links
    int boxes = 0;
    for (QGraphicsItem* item : window.networkView()->scene()->items()) {
      if (item->data(NetworkView::kKindKey).toString() != QStringLiteral("input")) continue;
      ++boxes;
      QVERIFY(item->type() == QGraphicsRectItem::Type);
      QVERIFY(item->data(NetworkView::kVariableKey).toInt() >= 3);
    }
    QCOMPARE(boxes, inputs);
    for (const LaidOutEdge& edge : window.networkView()->layout().edges) {
      QVERIFY(edge.link.target < 3);
    }
    QVERIFY(window.legend()->text().contains(NetworkView::inputColour().name() +
                                             QStringLiteral("\">&#9645; input")));

    // Without inputs the picture has no input node left.
    window.showInputs()->setChecked(false);
    QTRY_VERIFY(!window.networkView()->layoutPending());
    QTRY_COMPARE(static_cast<int>(window.networkView()->layout().edges.size()), 6);
    for (const LaidOutNode& node : window.networkView()->layout().nodes) QVERIFY(node.variable < 3);
  }
}

// Save picture and Export links into a place that takes no file give the system's reason; Open
// output folder without a file manager says so.
void QtResultsWindowTest::failuresSayWhy() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString plain = folder.filePath(QStringLiteral("plain"));
  {
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  ResultsWindowContent content = denseContent(4);
  content.outputFolder = folder.path().toStdString();
  QtResultsWindow window;
  window.setContent(content);
  QString answer;
  window.setSaveChooser([&](QWidget*, const QtResultsWindow::SaveRequest&, QString& chosen) {
    chosen = QString();
    return answer;
  });
  std::vector<QString> messages;
  window.setMessagePresenter([&](QWidget*, const QString&, const QString& text) { messages.push_back(text); });
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(!window.networkView()->layoutPending());

  const struct {
    const char* action;
    QString path;
    int error;
  } cases[] = {
      {"savePicture", folder.filePath(QStringLiteral("absent/network.png")), ENOENT},
      {"savePicture", plain + QStringLiteral("/network.svg"), ENOTDIR},
      {"exportLinks", folder.filePath(QStringLiteral("absent/links.tsv")), ENOENT},
      {"exportLinks", plain + QStringLiteral("/links.tsv"), ENOTDIR},
  };
  for (const auto& c : cases) {
    messages.clear();
    answer = c.path;
    window.action(QString::fromLatin1(c.action))->trigger();
    QCOMPARE(messages.size(), std::size_t{1});
    QVERIFY2(messages[0].contains(c.path), qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(QString::fromLocal8Bit(std::strerror(c.error))),
             qPrintable(messages[0]));
  }

  messages.clear();
  QString opened;
  window.setFolderOpener([&](const QString& path) {
    opened = path;
    return false;
  });
  window.findChild<QPushButton*>(QStringLiteral("openFolderButton"))->click();
  QCOMPARE(opened, folder.path());
  QCOMPARE(messages.size(), std::size_t{1});
  QVERIFY2(messages[0].contains(QStringLiteral("No file manager")) && messages[0].contains(folder.path()),
           qPrintable(messages[0]));
}

// F1 shows the manual in a help window, rendered: headings become headings, no Markdown marks.
void QtResultsWindowTest::manualOpensRenderedInAHelpWindow() {
  QtResultsWindow window;
  window.setContent(denseContent(3));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.action(QStringLiteral("manual"))->trigger();
  QWidget* help = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == QStringLiteral("manualWindow") && top->isVisible()) help = top;
  }
  QVERIFY(help != nullptr);
  auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("manualBrowser"));
  QVERIFY(browser != nullptr);
  const QString text = browser->toPlainText();
  QVERIFY2(text.contains(QStringLiteral("Kintrace")), qPrintable(text.left(200)));
  // The first heading of the page is a heading, not a line starting with "#".
  QVERIFY2(!text.startsWith(QLatin1Char('#')), qPrintable(text.left(200)));
  QVERIFY(browser->document()->toHtml().contains(QStringLiteral("<h1")));
  // A second F1 brings the same window back.
  window.action(QStringLiteral("manual"))->trigger();
  int helpWindows = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    helpWindows += top->objectName() == QStringLiteral("manualWindow") ? 1 : 0;
  }
  QCOMPARE(helpWindows, 1);
  help->close();
}

QTEST_MAIN(QtResultsWindowTest)
#include "qt_results_window_test.moc"
