/*
 * Shows one set of results in a window: a summary above three tabs with the network picture, the
 * link table and the plot of the objective. Results enter through setContent, from a caller or
 * from a folder the user opens; it fills the summary and the plot at once and has the links
 * listed, in place for a small network and on a worker thread for a large one. Both ways end in
 * showLinks, which replaces the list that the table, the picture, the selection and the export
 * read by index. Table rows are view rows, so they go through the model's linkAt before they index
 * that list. Saving the picture and exporting the links share one path, which asks for a name,
 * settles the suffix, checks the target and reports a failure.
 */
#include "app_qt/qt_results_window.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/about_text.h"
#include "app/natural_order.h"
#include "app/network_picture_choices.h"
#include "app/results_folder.h"
#include "app/short_number_text.h"
#include "app_qt/elided_label.h"
#include "app_qt/link_table_model.h"
#include "app_qt/network_view.h"
#include "app_qt/user_manual.h"
#include "output/replace_target.h"
#include "output/whole_file.h"

namespace kintrace {
namespace {

// The name of the constant row the import adds: a column of ones, no input a user chose.
constexpr const char* kConstantInputName = "constant";

// One text for two boxes, the one above the picture and the one above the table, which act as a
// single choice.
const QString kSelfLinksToolTip =
    QStringLiteral("Also show the links of a gene to itself, in the picture and in the Links tab");

// The shown-links spin box waits this long after a change before the picture follows, so that
// holding an arrow key lays the picture out once, not once per step.
constexpr int kShownLinksDelayMs = 300;

// The window's preferred size and the share of the screen it takes at most.
constexpr int kPreferredWidth = 1100;
constexpr int kPreferredHeight = 800;
constexpr double kLargestScreenShare = 0.9;

// restoreSize reads under this key what rememberSize wrote; both must keep using the same one, or
// the window forgets its place.
const char* const kGeometryKey = "resultsWindow/geometry";

// Filters and suffixes are passed as two parallel lists: the suffix at a position belongs to the
// filter at that position. The suffixes keep their leading dot.
const QString kPngFilter = QStringLiteral("PNG images (*.png)");
const QString kSvgFilter = QStringLiteral("SVG images (*.svg)");
const QString kPng = QStringLiteral(".png");
const QString kSvg = QStringLiteral(".svg");

// Returns the chosen path, or an empty string when the user cancels, in which case chosenFilter is
// left as it was. saveWithChooser relies on the empty string to stop without a message.
QString saveWithQFileDialog(QWidget* owner, const QtResultsWindow::SaveRequest& request,
                            QString& chosenFilter) {
  // Qt takes several name filters as one string with two semicolons between them.
  QFileDialog dialog(owner, request.caption, request.startPath, request.filters.join(";;"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The default suffix is given without its dot, so mid(1) turns ".png" into "png". The dialog
  // starts on the first filter, hence the first suffix.
  if (!request.suffixes.isEmpty()) dialog.setDefaultSuffix(request.suffixes.front().mid(1));
  // Switching the filter also switches the suffix that a bare name gets. The lambda holds
  // references to the dialog and the request; both outlive it, because the dialog runs and ends
  // within this function.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, &request](const QString& filter) {
                     // The filter's position picks its suffix, so the request needs a suffix for
                     // each filter. An unknown filter gives -1 and leaves the default suffix
                     // alone.
                     const qsizetype index = request.filters.indexOf(filter);
                     if (index >= 0) dialog.setDefaultSuffix(request.suffixes[index].mid(1));
                   });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  chosenFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().front();
}

// Gives an empty string when the user cancels, which chooseResultsFolder takes as "do nothing".
QString chooseFolderWithQFileDialog(QWidget* owner, const QString& start) {
  return QFileDialog::getExistingDirectory(owner, QStringLiteral("Open results folder"), start);
}

void showWithQMessageBox(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox::warning(owner, caption, text);
}

}  // namespace

// Builds the widgets once and leaves them without results; setContent fills them and may do so
// again and again. The dialogs for saving, choosing a folder and warning, and the call that opens
// a folder, are held as function objects with the Qt versions as defaults, so the methods below
// call the members and not Qt directly.
QtResultsWindow::QtResultsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      saveChooser_(saveWithQFileDialog),
      folderChooser_(chooseFolderWithQFileDialog),
      messagePresenter_(showWithQMessageBox),
      folderOpener_([](const QString& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
      }),
      watcher_(std::make_unique<QFutureWatcher<ListedLinks>>()) {
  // Connected here, before a future is set, so that no result can arrive unheard. The watcher
  // lives in the window's thread, so linksListed runs there and may touch widgets.
  connect(watcher_.get(), &QFutureWatcher<ListedLinks>::resultReadyAt, this,
          [this](int index) { linksListed(watcher_->resultAt(index)); });
  auto* layout = new QVBoxLayout(this);
  menuBar_ = new QMenuBar(this);
  layout->setMenuBar(menuBar_);
  buildMenus();
  // Escape closes the window as Ctrl+W does.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  // The summary scrolls inside a splitter, so that a small screen still leaves room for the tabs.
  splitter_ = new QSplitter(Qt::Vertical, this);
  // Dragging the line can shrink the summary or the tabs to their minimum, but not make either
  // vanish.
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_, 1);
  auto* summaryScroll = new QScrollArea(splitter_);
  summaryScroll->setWidgetResizable(true);
  summaryScroll->setFrameShape(QFrame::NoFrame);
  // Three lines of text. fitSummaryHeight reads this value back as the least height it gives the
  // summary.
  summaryScroll->setMinimumHeight(fontMetrics().height() * 3);
  summaryBox_ = new QWidget(summaryScroll);
  auto* summaryRow = new QVBoxLayout(summaryBox_);
  summaryRow->setContentsMargins(0, 0, 0, 0);
  auto* columns = new QHBoxLayout;
  // The loop variable is a reference to the pointer, so the new layouts land in summaryColumns_,
  // where buildSummary finds them.
  for (QFormLayout*& column : summaryColumns_) {
    column = new QFormLayout;
    column->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->setVerticalSpacing(2);
    column->setHorizontalSpacing(fontMetrics().averageCharWidth());
    columns->addLayout(column, 1);
  }
  summaryRow->addLayout(columns);
  auto* openFolder = new QPushButton(QStringLiteral("Open output &folder"), summaryBox_);
  openFolder->setObjectName(QStringLiteral("openFolderButton"));
  connect(openFolder, &QPushButton::clicked, this, &QtResultsWindow::openOutputFolder);
  summaryRow->addWidget(openFolder, 0, Qt::AlignLeft);
  // The box gets its layout before it is handed to the scroll area; QScrollArea does not show a
  // widget whose layout is added afterwards.
  summaryScroll->setWidget(summaryBox_);
  splitter_->addWidget(summaryScroll);
  // Once the user has dragged the line, the window keeps the user's share.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { summaryHeightByUser_ = true; });

  tabs_ = new QTabWidget(splitter_);
  splitter_->addWidget(tabs_);
  // Extra height from enlarging the window goes to the tabs, not to the summary.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);

  // The network picture.
  auto* networkTab = new QWidget(tabs_);
  auto* networkLayout = new QVBoxLayout(networkTab);
  auto* networkBar = new QHBoxLayout;
  auto* shownLabel = new QLabel(QStringLiteral("Links shown:"), networkTab);
  shownLabel->setToolTip(QStringLiteral("How many of the strongest links the picture draws"));
  networkBar->addWidget(shownLabel);
  shownLinks_ = new QSpinBox(networkTab);
  shownLinks_->setObjectName(QStringLiteral("shownLinks"));
  shownLabel->setBuddy(shownLinks_);
  // Typing a number changes nothing until Enter or leaving the field.
  shownLinks_->setKeyboardTracking(false);
  networkBar->addWidget(shownLinks_);
  selfLinks_ = new QCheckBox(QStringLiteral("Self-links"), networkTab);
  selfLinks_->setToolTip(kSelfLinksToolTip);
  networkBar->addWidget(selfLinks_);
  showInputs_ = new QCheckBox(QStringLiteral("Show &inputs"), networkTab);
  showInputs_->setObjectName(QStringLiteral("showInputs"));
  showInputs_->setToolTip(QStringLiteral("Also draw the links from the input rows to the genes"));
  showInputs_->hide();  // until results with inputs come
  networkBar->addWidget(showInputs_);
  networkBar->addStretch(1);
  auto* saveButton = new QPushButton(QStringLiteral("&Save picture..."), networkTab);
  networkBar->addWidget(saveButton);
  networkLayout->addLayout(networkBar);
  auto* noteRow = new QHBoxLayout;
  legend_ = new QLabel(networkTab);
  legend_->setObjectName(QStringLiteral("legend"));
  legend_->setText(QStringLiteral("<span style=\"color:%1\">&#8594; activation</span>&nbsp;&nbsp; "
                                  "<span style=\"color:%2\">&#8867; repression</span>&nbsp;&nbsp; "
                                  "<span style=\"color:%3\">&#9645; input</span>&nbsp;&nbsp; "
                                  "width grows with |weight|")
                       .arg(NetworkView::activationColour().name(),
                            NetworkView::repressionColour().name(),
                            NetworkView::inputColour().name()));
  legend_->setToolTip(QStringLiteral("Click a gene to select its links in the Links tab"));
  legend_->setWordWrap(true);  // on one line where there is room
  noteRow->addWidget(legend_, 1);
  drawnNote_ = new QLabel(networkTab);
  drawnNote_->setObjectName(QStringLiteral("drawnNote"));
  drawnNote_->setWordWrap(true);
  noteRow->addWidget(drawnNote_, 1);
  networkLayout->addLayout(noteRow);
  listingNote_ = new QLabel(QStringLiteral("Listing the links\u2026"), networkTab);
  listingNote_->setObjectName(QStringLiteral("listingNote"));
  listingNote_->hide();
  noteRow->addWidget(listingNote_);
  networkView_ = new NetworkView(networkTab);
  networkLayout->addWidget(networkView_, 1);
  // The order of the tabs matters: fitSummaryHeight takes the tab at index 0 for the network and
  // selectLinksOf switches to index 1 for the links.
  tabs_->addTab(networkTab, QStringLiteral("&Network"));
  shownLinksDelay_ = new QTimer(this);
  shownLinksDelay_->setSingleShot(true);
  shownLinksDelay_->setInterval(kShownLinksDelayMs);
  // Each change starts the timer anew, so only the last of a quick series reaches the picture. The
  // empty qOverload picks the start() without an argument; the other overload would take the spin
  // box's value as the delay, 50 links becoming 50 ms.
  connect(shownLinks_, &QSpinBox::valueChanged, shownLinksDelay_,
          qOverload<>(&QTimer::start));
  // The value is read when the timer fires, not when it was started, so the picture gets the
  // number that stands in the box by then.
  connect(shownLinksDelay_, &QTimer::timeout, this,
          [this] { showStrongestLinks(shownLinks_->value()); });
  // The range comes first, since a changed box changes how many links may be drawn and can pull
  // the spin box's value down. updateShownRange keeps the spin box silent, so the picture is
  // redrawn here by hand, and without the delay.
  for (QCheckBox* box : {selfLinks_, showInputs_}) {
    connect(box, &QCheckBox::toggled, this, [this] {
      updateShownRange();
      showStrongestLinks(shownLinks_->value());
    });
  }
  connect(saveButton, &QPushButton::clicked, this, [this] {
    savePicture({kPngFilter, kSvgFilter}, {kPng, kSvg});
  });
  connect(networkView_, &NetworkView::nodeClicked, this, &QtResultsWindow::selectLinksOf);

  // The link table.
  auto* tableTab = new QWidget(tabs_);
  auto* tableLayout = new QVBoxLayout(tableTab);
  auto* tableBar = new QHBoxLayout;
  geneFilter_ = new QLineEdit(tableTab);
  geneFilter_->setPlaceholderText(QStringLiteral("Filter by gene name"));
  geneFilter_->setClearButtonEnabled(true);
  tableBar->addWidget(geneFilter_, 1);
  // The same choice as the picture's box: ticking one ticks the other.
  tableSelfLinks_ = new QCheckBox(QStringLiteral("Self-links"), tableTab);
  tableSelfLinks_->setObjectName(QStringLiteral("tableSelfLinks"));
  tableSelfLinks_->setToolTip(kSelfLinksToolTip);
  tableBar->addWidget(tableSelfLinks_);
  // The two connections do not chase each other: setChecked emits toggled only when the state
  // changes, so the answer from the second box finds the first already set and ends there.
  connect(tableSelfLinks_, &QCheckBox::toggled, selfLinks_, &QCheckBox::setChecked);
  connect(selfLinks_, &QCheckBox::toggled, tableSelfLinks_, &QCheckBox::setChecked);
  auto* copy = new QPushButton(QStringLiteral("C&opy"), tableTab);
  auto* exportButton = new QPushButton(QStringLiteral("&Export TSV..."), tableTab);
  tableBar->addWidget(copy);
  tableBar->addWidget(exportButton);
  tableLayout->addLayout(tableBar);
  linkModel_ = new LinkTableModel(this);
  linkTable_ = new QTableView(tableTab);
  linkTable_->setModel(linkModel_);
  linkTable_->setSortingEnabled(true);
  linkTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  linkTable_->setWordWrap(false);
  linkTable_->setTextElideMode(Qt::ElideMiddle);
  linkTable_->verticalHeader()->setVisible(false);
  linkTable_->verticalHeader()->setDefaultSectionSize(linkTable_->fontMetrics().height() + 6);
  tableLayout->addWidget(linkTable_, 1);
  tabs_->addTab(tableTab, QStringLiteral("&Links"));
  // The model listens to the picture's box alone; a click on the table's box reaches it through
  // that one.
  connect(selfLinks_, &QCheckBox::toggled, linkModel_, &LinkTableModel::setSelfLinksShown);
  connect(geneFilter_, &QLineEdit::textChanged, this,
          [this](const QString& text) { linkModel_->setFilterText(text.trimmed()); });
  // Reordering a long list runs in the background; the table shows the old order meanwhile.
  reorderingNote_ = new QLabel(QStringLiteral("Sorting the links\u2026"), tableTab);
  reorderingNote_->setObjectName(QStringLiteral("reorderingNote"));
  reorderingNote_->hide();
  // Index 0 is the filter field, so the note appears between it and the self-links box.
  tableBar->insertWidget(1, reorderingNote_);
  connect(linkModel_, &LinkTableModel::reorderingChanged, reorderingNote_, &QWidget::setVisible);
  connect(copy, &QPushButton::clicked, this, &QtResultsWindow::copySelection);
  connect(exportButton, &QPushButton::clicked, this, &QtResultsWindow::exportLinks);

  // The convergence plot.
  chartView_ = new QChartView(tabs_);
  chartView_->setRenderHint(QPainter::Antialiasing);
  tabs_->addTab(chartView_, QStringLiteral("&Convergence"));

  // Comes last, when the widgets are in place.
  restoreSize();
}

// A listing still running is waited for: it reports to this window.
QtResultsWindow::~QtResultsWindow() { watcher_->waitForFinished(); }

// Fills the menu bar, which must exist by now. The first argument after the menu becomes the
// action's object name, the key by which action() finds it; an empty key sequence means no
// shortcut.
void QtResultsWindow::buildMenus() {
  const auto add = [this](QMenu* menu, const char* name, const QString& text,
                          const QKeySequence& keys, auto slot) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
  add(file, "openResults", QStringLiteral("&Open results..."), QKeySequence(),
      [this] { chooseResultsFolder(); });
  add(file, "importTables", QStringLiteral("&Import tables..."), QKeySequence(),
      [this] { emit importTablesRequested(); });
  file->addSeparator();
  add(file, "savePicture", QStringLiteral("&Save picture..."), QKeySequence(Qt::CTRL | Qt::Key_S),
      [this] { savePicture({kPngFilter, kSvgFilter}, {kPng, kSvg}); });
  add(file, "exportLinks", QStringLiteral("&Export links..."), QKeySequence(Qt::CTRL | Qt::Key_E),
      [this] { exportLinks(); });
  file->addSeparator();
  add(file, "close", QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W),
      [this] { close(); });
  QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
  add(help, "manual", QStringLiteral("&Manual"), QKeySequence(Qt::Key_F1),
      [this] { openUserManual(this); });
  add(help, "about", QStringLiteral("&About Kintrace"), QKeySequence(), [this] { showAbout(); });
}

// The search goes down through the menus, which are children of the menu bar and own their
// actions. An unknown name gives a null pointer.
QAction* QtResultsWindow::action(const QString& name) const {
  return menuBar_->findChild<QAction*>(name);
}

// Prefers the geometry saved at the last close. When there is none, or Qt does not accept it, the
// window takes its preferred size, cut to the screen and centred.
void QtResultsWindow::restoreSize() {
  const QSettings settings(QStringLiteral("Kintrace"), QStringLiteral("kintrace"));
  const QByteArray geometry = settings.value(QString::fromLatin1(kGeometryKey)).toByteArray();
  if (!geometry.isEmpty() && restoreGeometry(geometry)) return;
  const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  QSize size(kPreferredWidth, kPreferredHeight);
  // Without a screen there is nothing to fit into or centre on, so only the size is set.
  if (shown == nullptr) {
    resize(size);
    return;
  }
  const QRect available = shown->availableGeometry();
  // Width and height are limited separately. With 1366 x 768 available the limits are 1229 x 691,
  // so the window becomes 1100 x 691; with 1920 x 1080 they are 1728 x 972 and the preferred 1100
  // x 800 stands.
  size = size.boundedTo(QSize(static_cast<int>(available.width() * kLargestScreenShare),
                              static_cast<int>(available.height() * kLargestScreenShare)));
  // Centred on the screen, so that the frame the window manager adds stays on it too.
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

void QtResultsWindow::rememberSize() const {
  QSettings settings(QStringLiteral("Kintrace"), QStringLiteral("kintrace"));
  settings.setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
}

// Escape and the Close action both call close(), which leads here, so the geometry is saved
// whichever is used.
void QtResultsWindow::closeEvent(QCloseEvent* event) {
  rememberSize();
  QWidget::closeEvent(event);
}

// Replaces the results shown. content_ is set before anything else because the steps that follow
// read from it and not from the argument. linksShown is emitted once the table and the picture
// hold the new links: before this returns for a small network, later for a large one.
void QtResultsWindow::setContent(const ResultsWindowContent& content) {
  content_ = content;
  // Marks listings begun for earlier results as stale. If a listing tagged 4 is still running when
  // new results raise the counter to 5, linksListed sees 4 and drops it.
  const unsigned generation = ++contentGeneration_;
  setWindowTitle(QString::fromStdString(content_.title));
  buildSummary();
  fillChart();
  // Once the rows are laid out, the summary gets their height.
  summaryHeightByUser_ = false;
  QTimer::singleShot(0, this, &QtResultsWindow::fitSummaryHeight);
  // Widened before squaring: 50,000 variables give 2,500,000,000 pairs, more than a 32-bit int
  // holds.
  const auto n = static_cast<long long>(content_.results.variableCount);
  if (n * n <= listingThreshold_) {
    showLinks(listLinks(content_.results, content_.linkThreshold));
    emit linksShown();
    return;
  }
  // A large network is listed (and sorted strongest first) on a worker thread: the summary and
  // the convergence are shown at once, the table and the picture when the list is ready.
  showLinks({});
  // The empty list just shown has already cleared the former links from the table and the picture,
  // so they never stand beside the new summary while the worker runs.
  listingNote_->show();
  // The worker gets its own copy of the results, with the threshold and the generation by value,
  // and touches no member of the window. content_ may therefore be replaced while it runs.
  watcher_->setFuture(QtConcurrent::run(
      [results = std::make_shared<const RunResults>(content_.results),
       threshold = content_.linkThreshold, generation] {
        return ListedLinks{generation, listLinks(*results, threshold)};
      }));
}

// Receives the worker's list in the window's thread and finishes what setContent began.
void QtResultsWindow::linksListed(ListedLinks listed) {
  // Links of results shown no more are dropped.
  if (listed.generation != contentGeneration_) return;
  listingNote_->hide();
  showLinks(std::move(listed.links));
  emit linksShown();
}

// Puts a new list in place of the old one and brings everything that depends on it into line. The
// order counts: the tally and the inputs box decide how many links may be drawn, that number sets
// the spin box's range, and the range must stand before its value is set. The list is const and
// shared, so the window and the table model index the very same links.
void QtResultsWindow::showLinks(std::vector<ResultLink> links) {
  links_ = std::make_shared<const std::vector<ResultLink>>(std::move(links));
  tally_ = tallyLinks(*links_);
  {
    // Inputs a user chose are shown at first; the constant row the import adds is not.
    const RunResults& results = content_.results;
    bool realInputs = false;
    // Variables from geneCount on are inputs. With 10 genes and 12 variables, the names at 10 and
    // 11 are looked at; a single one other than the constant row is enough to tick the box.
    for (int v = results.geneCount; v < results.variableCount; ++v) {
      realInputs = realInputs || results.names[static_cast<std::size_t>(v)] != kConstantInputName;
    }
    // A toggled signal here would redraw the picture before the range and the value fit the new
    // list. The call at the end of this method draws it once.
    const QSignalBlocker quiet(showInputs_);
    showInputs_->setChecked(realInputs);
    // With no links from inputs the box would change nothing, so it is hidden, whatever its tick.
    showInputs_->setVisible(tally_.fromInputs > 0);
  }
  fillTable();
  // A change the user made just before belongs to the former list; its pending redraw is dropped.
  shownLinksDelay_->stop();
  {
    // updateShownRange blocks the same signals itself. QSignalBlocker restores the state it found,
    // so they stay blocked after that call and setValue does not start the timer.
    const QSignalBlocker blocker(shownLinks_);
    updateShownRange();
    shownLinks_->setValue(defaultShownLinks(content_.results.geneCount,
                                            drawableLinkCount()));
  }
  // Reads the value back from the box, since the box may have clamped the default to its range.
  showStrongestLinks(shownLinks_->value());
}

// Loads into a local first, so that a folder that cannot be read leaves the present results on
// show. Returns false after the reason has been presented.
bool QtResultsWindow::openResultsFolder(const QString& folder) {
  ResultsWindowContent loaded;
  std::string message;
  if (!loadResultsFolder(folder.toStdString(), loaded, message)) {
    messagePresenter_(this, QStringLiteral("Open results"), QString::fromStdString(message));
    return false;
  }
  setContent(loaded);
  return true;
}

// The dialog starts at the output folder of the results now shown.
void QtResultsWindow::chooseResultsFolder() {
  const QString folder = folderChooser_(this, QString::fromStdString(content_.outputFolder));
  if (!folder.isEmpty()) openResultsFolder(folder);
}

// Looks for the label as the content holds it, without the colon buildSummary adds. The first
// match wins; an unknown label gives an empty string.
QString QtResultsWindow::summaryValue(const QString& label) const {
  for (const SummaryRow& row : content_.summary) {
    if (QString::fromStdString(row.label) == label) return QString::fromStdString(row.value);
  }
  return {};
}

QChart* QtResultsWindow::chart() const { return chartView_->chart(); }

void QtResultsWindow::buildSummary() {
  // removeRow also deletes the row's label and value widgets, so rows of former results do not
  // pile up.
  for (QFormLayout* column : summaryColumns_) {
    while (column->rowCount() > 0) column->removeRow(0);
  }
  // Rounded up, so the left column takes the odd row: 7 rows become 4 and 3.
  const std::size_t firstColumnRows = (content_.summary.size() + 1) / 2;
  for (std::size_t k = 0; k < content_.summary.size(); ++k) {
    const SummaryRow& row = content_.summary[k];
    auto* value = new ElidedLabel(QString::fromStdString(row.value), summaryBox_);
    summaryColumns_[k < firstColumnRows ? 0 : 1]->addRow(
        QString::fromStdString(row.label) + QStringLiteral(":"), value);
  }
}

// Shares the splitter's height between the summary and the tabs, after new results and on each
// resize, until the user drags the line. The summary gets the height its rows ask for, within the
// two limits below.
void QtResultsWindow::fitSummaryHeight() {
  if (summaryHeightByUser_) return;
  // Measured on the layout as it stands now, not as it stood before the last change.
  if (!isVisible()) return;  // fitted again when shown
  if (QWidget* tab = tabs_->widget(0); tab->layout() != nullptr) tab->layout()->activate();
  const int total = splitter_->height();
  const int wanted = summaryBox_->sizeHint().height() + 4;
  // The network keeps at least half of the window's height: the summary gets what the tab's own
  // bars leave over, and scrolls beyond it.
  const int tabBars = tabs_->height() - networkView_->height();
  // Example: a splitter of 700 with a handle of 5, tab bars of 90 and a window of 800 leave 700 -
  // 5 - 90 - 400 = 205. A summary that wants 260 gets 205 and scrolls; one that wants 120 gets
  // 120.
  const int mostForSummary = total - splitter_->handleWidth() - tabBars - (height() + 1) / 2;
  // The minimum is applied last and so beats the upper limit, which can even be negative in a very
  // low window.
  const int least = splitter_->widget(0)->minimumHeight();
  const int summary = std::max(least, std::min(wanted, mostForSummary));
  // setSizes does not emit splitterMoved, so fitting the height here is not mistaken for a drag by
  // the user.
  splitter_->setSizes({summary, std::max(0, total - summary)});
}

void QtResultsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitSummaryHeight();
}

void QtResultsWindow::fillTable() {
  // Strongest first until the user sorts otherwise: the list's order.
  linkTable_->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
  // The model shares the window's list rather than a copy, which is what lets linkAt's result
  // index links_ directly.
  linkModel_->setLinks(links_,
                       std::make_shared<const std::vector<std::string>>(content_.results.names),
                       content_.results.timeCourseCount);
  // Text left in the filter field from the former results is applied to the new list as well, so
  // the field and the table agree.
  if (!geneFilter_->text().trimmed().isEmpty()) {
    linkModel_->setFilterText(geneFilter_->text().trimmed());
  }
  // The stability column only for runs that made one (infer --stability).
  linkTable_->setColumnHidden(kStabilityColumn, content_.results.stability.empty());
  linkTable_->resizeColumnsToContents();
  // Numbers are never cut: each numeric column is at least as wide as the widest number of its
  // kind (six significant digits, sign and exponent).
  const int numberWidth =
      linkTable_->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000e-000")) +
      2 * linkTable_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
  // Only widens. It has to follow resizeColumnsToContents, which would otherwise undo these
  // widths.
  for (int column : {kWeightColumn, kDeviationColumn, kConfidenceColumn}) {
    linkTable_->setColumnWidth(column, std::max(linkTable_->columnWidth(column), numberWidth));
  }
}

// Builds a new chart for the results and swaps it in at the end, rather than changing the old one,
// whose axes may be of the other kind.
void QtResultsWindow::fillChart() {
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("Objective per iteration"));
  chart->legend()->hide();
  objectiveSeries_ = new QLineSeries(chart);
  objectiveSeries_->setPointsVisible(true);
  const std::vector<double>& objectives = content_.results.objectives;
  bool allPositive = true;
  bool any = false;
  double low = 0.0;
  double high = 0.0;
  for (std::size_t k = 0; k < objectives.size(); ++k) {
    const double value = objectives[k];
    if (!std::isfinite(value)) continue;  // a value the log could not hold is left out
    // The x value is the iteration's own number, so a value left out does not shift those after
    // it; the line simply joins its neighbours.
    objectiveSeries_->append(static_cast<double>(k + 1), value);
    allPositive = allPositive && value > 0.0;
    // The first finite value starts both limits. Beginning from the 0.0 above would stretch the
    // range down to 0 for objectives that never come near it.
    low = any ? std::min(low, value) : value;
    high = any ? std::max(high, value) : value;
    any = true;
  }
  chart->addSeries(objectiveSeries_);
  // Whole iterations only: ticks at 1, 1 + step, ... with a step that leaves at most ten labels.
  auto* iterations = new QValueAxis(chart);
  iterations->setTitleText(QStringLiteral("Iteration"));
  iterations->setLabelFormat(QStringLiteral("%d"));
  // At least 2, so that the axis runs from 1 to 2 and has a length even with one objective or
  // none.
  const int count = std::max(2, static_cast<int>(objectives.size()));
  iterations->setRange(1.0, static_cast<double>(count));
  iterations->setTickType(QValueAxis::TicksDynamic);
  iterations->setTickAnchor(1.0);
  // The distance count - 1 divided by 9, rounded up. 100 iterations give (99 + 8) / 9 = 11 and
  // ticks at 1, 12, ... 100, ten in all; 101 give 12 and ticks at 1, 13, ... 97.
  iterations->setTickInterval(std::max(1, (count - 1 + 8) / 9));
  iterations->setMinorTickCount(0);
  // An axis has to be in the chart before a series can be attached to it, here and for the
  // objective's axis below.
  chart->addAxis(iterations, Qt::AlignBottom);
  objectiveSeries_->attachAxis(iterations);
  // A logarithmic scale for objectives that span two decades or more (it labels powers of ten
  // only); a linear one with five labels otherwise, and for an objective of 0.
  QAbstractAxis* values = nullptr;
  // The division comes after the test for positive values, so low is not 0 there. Objectives from
  // 0.5 to 50 have the ratio 100 and get the logarithmic axis, from about 0.33 to 75; objectives
  // from 2 to 150 have 75 and get the linear one.
  if (any && allPositive && high / low >= 100.0) {
    auto* logAxis = new QLogValueAxis(chart);
    logAxis->setBase(10.0);
    logAxis->setLabelFormat(QStringLiteral("%.3g"));
    logAxis->setMinorTickCount(8);
    logAxis->setRange(low / 1.5, high * 1.5);
    values = logAxis;
  } else {
    auto* linearAxis = new QValueAxis(chart);
    // Five percent of the span on each side. A flat series has no span and uses its own size: 40
    // gives 38 to 42. For 0, or no finite value at all, the tiny constant keeps the range from
    // being empty.
    const double margin = high > low ? (high - low) * 0.05 : std::max(std::fabs(high) * 0.05, 1e-12);
    linearAxis->setRange(low - margin, high + margin);
    linearAxis->setTickCount(5);
    linearAxis->setLabelFormat(QStringLiteral("%.4g"));
    values = linearAxis;
  }
  values->setTitleText(QStringLiteral("Objective"));
  chart->addAxis(values, Qt::AlignLeft);
  objectiveSeries_->attachAxis(values);
  connect(objectiveSeries_, &QLineSeries::hovered, this, [this](const QPointF& point, bool state) {
    if (!state) {
      QToolTip::hideText();
      return;
    }
    // The nearest iteration to the pointer: x = 3.4 rounds to 3 and gives index 2. An x that
    // rounds to 0 wraps around to the largest index, which the check against the size turns away.
    const auto index = static_cast<std::size_t>(std::lround(point.x())) - 1;
    const std::vector<double>& shown = content_.results.objectives;
    if (index >= shown.size()) return;
    hoveredPointText_ = QStringLiteral("Iteration %1: objective %2")
                            .arg(index + 1)
                            .arg(QString::fromStdString(shortNumberText(shown[index])));
    QToolTip::showText(QCursor::pos(), hoveredPointText_, chartView_);
  });
  // setChart takes ownership of the new chart and gives up the old one, which must therefore be
  // deleted here. Its series goes with it, and so does that series' hover connection.
  QChart* previous = chartView_->chart();
  chartView_->setChart(chart);
  delete previous;
}

// Counts from the tally without walking the list. With 120 links, 10 of them self-links and 30
// from inputs, both boxes unticked leave 80.
int QtResultsWindow::drawableLinkCount() const {
  // A self-link is never from an input (an input is no target), so the two never overlap.
  return tally_.links - (selfLinks_->isChecked() ? 0 : tally_.selfLinks) -
         (showInputs_->isChecked() ? 0 : tally_.fromInputs);
}

// Copies at most count links that the two boxes let through. The conditions must match those of
// drawableLinkCount, or the spin box would offer more links than can be found here.
std::vector<ResultLink> QtResultsWindow::strongestDrawableLinks(int count) const {
  const bool self = selfLinks_->isChecked();
  const bool inputs = showInputs_->isChecked();
  std::vector<ResultLink> drawable;
  // The list is strongest first: the first `count` that may be drawn are the strongest.
  for (const ResultLink& link : *links_) {
    if (static_cast<int>(drawable.size()) >= count) break;
    if ((self || link.source != link.target) && (inputs || !link.fromInput)) {
      drawable.push_back(link);
    }
  }
  return drawable;
}

void QtResultsWindow::updateShownRange() {
  // setRange may clamp the present value, and that stays silent here. Callers therefore have to
  // redraw the picture themselves afterwards.
  const QSignalBlocker blocker(shownLinks_);
  const int total = drawableLinkCount();
  // Asking for all drawable links gives the most the picture will take of them, which becomes the
  // top of the range.
  const int most = drawnLinkCount(total, total);
  // With links to draw, at least one is shown; with none the range is 0 to 0.
  shownLinks_->setRange(total == 0 ? 0 : 1, most);
  // The note counts the links the summary counts, and says which of them the picture leaves out.
  QStringList left;
  if (!selfLinks_->isChecked() && tally_.selfLinks > 0) {
    left << QStringLiteral("%1 self-links").arg(tally_.selfLinks);
  }
  if (!showInputs_->isChecked() && tally_.fromInputs > 0) {
    left << QStringLiteral("%1 from inputs").arg(tally_.fromInputs);
  }
  // With 40 self-links and 60 links from inputs left out, this reads " (40 self-links, 60 from
  // inputs not drawn)".
  const QString leftOut =
      left.isEmpty() ? QString() : QStringLiteral(" (%1 not drawn)").arg(left.join(QStringLiteral(", ")));
  // Only the self-links box also governs the table, so links from inputs that the picture leaves
  // out do not change this sentence.
  const QString listed = !selfLinks_->isChecked() && tally_.selfLinks > 0
                             ? QStringLiteral("the Links tab lists them all but the self-links.")
                             : QStringLiteral("the Links tab lists them all.");
  drawnNote_->setText(total > most ? QStringLiteral("The picture draws at most %1 of the %2 links%3; %4")
                                         .arg(most)
                                         .arg(tally_.links)
                                         .arg(leftOut, listed)
                                   : QString());
  // The note appears only when the picture's own limit cuts links off, not when the boxes alone
  // leave some out.
  drawnNote_->setVisible(total > most);
}

// The count passes through drawnLinkCount again, so a caller cannot exceed the picture's limit.
void QtResultsWindow::showStrongestLinks(int count) {
  networkView_->showNetwork(content_.results.names,
                            strongestDrawableLinks(drawnLinkCount(count, drawableLinkCount())),
                            content_.results.geneCount);
}

// Answers a click on a gene in the picture by selecting the rows where it is source or target. It
// walks the rows the model has at present, so links the filter hides are not selected.
void QtResultsWindow::selectLinksOf(int variable) {
  QItemSelection selection;
  for (int row = 0; row < linkModel_->rowCount(); ++row) {
    const ResultLink& link = (*links_)[static_cast<std::size_t>(linkModel_->linkAt(row))];
    if (link.source == variable || link.target == variable) {
      selection.select(linkModel_->index(row, 0), linkModel_->index(row, kLinkColumnCount - 1));
    }
  }
  // The ranges are collected first and applied in one call that also clears the old selection, so
  // the table updates once and not once per row.
  linkTable_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // Rows were added from the top down, so the front index is the uppermost match.
  if (!selection.isEmpty()) linkTable_->scrollTo(selection.indexes().front());
  tabs_->setCurrentIndex(1);
}

void QtResultsWindow::openOutputFolder() {
  const QString folder = QString::fromStdString(content_.outputFolder);
  if (!folderOpener_(folder)) {
    messagePresenter_(this, QStringLiteral("Open output folder"),
                      QStringLiteral("No file manager could show %1. The results are in that "
                                     "folder; open it with any file manager.")
                          .arg(folder));
  }
}

// Writes rows in the order the table shows them, after its sorting and filter. With selectedOnly
// and nothing selected it falls back to all rows, so Copy without a selection copies the whole
// table.
QString QtResultsWindow::tableAsTsv(bool selectedOnly) const {
  // A set sorts the row numbers, so selected rows come out in table order whatever order they were
  // clicked in.
  std::set<int> rows;
  if (selectedOnly && linkTable_->selectionModel() != nullptr) {
    for (const QModelIndex& index : linkTable_->selectionModel()->selectedRows()) {
      rows.insert(index.row());
    }
  }
  std::vector<ResultLink> shown;
  if (rows.empty()) {
    shown.reserve(static_cast<std::size_t>(linkModel_->rowCount()));
    for (int row = 0; row < linkModel_->rowCount(); ++row) {
      shown.push_back((*links_)[static_cast<std::size_t>(linkModel_->linkAt(row))]);
    }
  }
  for (int row : rows) shown.push_back((*links_)[static_cast<std::size_t>(linkModel_->linkAt(row))]);
  return QString::fromStdString(linksAsTsv(shown, content_.results.names));
}

// Exports the rows the table shows, regardless of the selection. The reason is written to problem
// only on failure, and problem may be null.
bool QtResultsWindow::exportTsv(const QString& path, QString* problem) const {
  // All at once, and a symbolic link at the name is replaced rather than written through.
  const QByteArray bytes = tableAsTsv(false).toUtf8();
  const WriteStatus written =
      writeWholeFile(QFile::encodeName(path).toStdString(),
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!written.ok && problem != nullptr) *problem = QString::fromStdString(written.message);
  return written.ok;
}

void QtResultsWindow::copySelection() {
  QApplication::clipboard()->setText(tableAsTsv(true));
}

void QtResultsWindow::savePicture(const QStringList& filters, const QStringList& suffixes) {
  const QString start = QDir(QString::fromStdString(content_.outputFolder))
                            .filePath(QStringLiteral("network") + suffixes.front());
  // Comparing with kSvg exactly is enough: saveWithChooser passes on the suffix as the request
  // spells it, even when the name was typed with .SVG.
  saveWithChooser({QStringLiteral("Save the network picture"), start, filters, suffixes},
                  [this](const QString& path, const QString& suffix, QString& problem) {
                    return suffix == kSvg ? networkView_->saveSvg(path, &problem)
                                          : networkView_->savePng(path, &problem);
                  });
}

void QtResultsWindow::exportLinks() {
  const QString start =
      QDir(QString::fromStdString(content_.outputFolder)).filePath(QStringLiteral("links.tsv"));
  saveWithChooser({QStringLiteral("Export the links"), start,
                   {QStringLiteral("Tab-separated values (*.tsv)")}, {QStringLiteral(".tsv")}},
                  [this](const QString& path, const QString&, QString& problem) {
                    return exportTsv(path, &problem);
                  });
}

// The common path of the two exports. The save function is called only after a name has been
// chosen and the target has passed the check; it returns false on failure and may explain why in
// problem.
void QtResultsWindow::saveWithChooser(
    const SaveRequest& request,
    const std::function<bool(const QString& path, const QString& suffix, QString& problem)>& save) {
  QString chosenFilter;
  const QString answer = saveChooser_(this, request, chosenFilter);
  if (answer.isEmpty()) return;
  // A chooser that reports no filter, or an unknown one, gives -1 from indexOf, which max turns
  // into the first filter.
  const qsizetype chosen = std::max<qsizetype>(0, request.filters.indexOf(chosenFilter));
  std::vector<std::string> suffixes;
  for (const QString& suffix : request.suffixes) suffixes.push_back(suffix.toStdString());
  const QString path = QString::fromStdString(pathWithSuffix(
      answer.toStdString(), suffixes, request.suffixes[chosen].toStdString()));
  // The format follows the name's suffix: a name typed with .svg under the PNG filter is an SVG.
  QString suffix = request.suffixes[chosen];
  for (const QString& known : request.suffixes) {
    if (path.endsWith(known, Qt::CaseInsensitive)) suffix = known;
  }
  // A FIFO, device or socket chosen by name is left alone (and a FIFO would block the window).
  if (const WriteStatus replaceable = checkReplaceable(path.toStdString()); !replaceable.ok) {
    messagePresenter_(this, request.caption, QString::fromStdString(replaceable.message));
    return;
  }
  QString problem;
  // Three messages are possible. A reason "disk full" for /out/links.tsv becomes "Cannot write
  // /out/links.tsv: disk full"; a reason that already contains the path is shown as it is; without
  // a reason only the path is named.
  if (!save(path, suffix, problem)) {
    // The system's reason, so that a read-only folder or a full disk is told apart.
    // The reason names the file itself when it comes from the writer.
    messagePresenter_(this, request.caption,
                      problem.isEmpty()          ? QStringLiteral("Cannot write %1").arg(path)
                      : problem.contains(path) ? problem
                                               : QStringLiteral("Cannot write %1: %2").arg(path, problem));
  }
}

// The length is passed along with the pointer, so the text needs no terminating null.
void QtResultsWindow::showAbout() {
  QMessageBox::about(this, QStringLiteral("About Kintrace"),
                     QString::fromUtf8(kAboutKintraceText.data(),
                                       static_cast<qsizetype>(kAboutKintraceText.size())));
}

}  // namespace kintrace
