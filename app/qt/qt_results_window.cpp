#include "app_qt/qt_results_window.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <set>

#include "app_qt/network_view.h"
#include "output/replace_target.h"

namespace kintrace {
namespace {

// Links drawn in the picture at first; the spin box changes it.
constexpr int kDefaultShownLinks = 50;

enum LinkColumn { kSourceColumn, kTargetColumn, kWeightColumn, kSignColumn, kDeviationColumn,
                  kConfidenceColumn, kColumnCount };

const char* const kColumnTitles[kColumnCount] = {"Source", "Target", "Weight", "Sign",
                                                 "Deviation", "Confidence"};

// Keeps the rows whose source or target name holds the filter text (any case).
class GeneNameFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void setGeneText(const QString& text) {
    text_ = text;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (text_.isEmpty()) return true;
    for (int column : {kSourceColumn, kTargetColumn}) {
      const QString name = sourceModel()->index(row, column, parent).data().toString();
      if (name.contains(text_, Qt::CaseInsensitive)) return true;
    }
    return false;
  }

 private:
  QString text_;
};

QString chooseSaveFile(QWidget* owner, const QString& caption, const QString& filter) {
  return QFileDialog::getSaveFileName(owner, caption, QString(), filter);
}

}  // namespace

QtResultsWindow::QtResultsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), saveChooser_(chooseSaveFile) {
  auto* layout = new QVBoxLayout(this);

  summaryBox_ = new QWidget(this);
  auto* summaryRow = new QHBoxLayout(summaryBox_);
  summaryRow->setContentsMargins(0, 0, 0, 0);
  summaryLayout_ = new QFormLayout;
  summaryRow->addLayout(summaryLayout_, 1);
  auto* openFolder = new QPushButton(QStringLiteral("Open output &folder"), summaryBox_);
  openFolder->setObjectName(QStringLiteral("openFolderButton"));
  connect(openFolder, &QPushButton::clicked, this, &QtResultsWindow::openOutputFolder);
  summaryRow->addWidget(openFolder, 0, Qt::AlignTop);
  layout->addWidget(summaryBox_);

  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_, 1);

  // The network picture.
  auto* networkTab = new QWidget(tabs_);
  auto* networkLayout = new QVBoxLayout(networkTab);
  auto* networkBar = new QHBoxLayout;
  networkBar->addWidget(new QLabel(QStringLiteral("Strongest links shown:"), networkTab));
  shownLinks_ = new QSpinBox(networkTab);
  shownLinks_->setObjectName(QStringLiteral("shownLinks"));
  networkBar->addWidget(shownLinks_);
  selfLinks_ = new QCheckBox(QStringLiteral("Self-links"), networkTab);
  selfLinks_->setToolTip(QStringLiteral("Also draw links of a gene to itself"));
  networkBar->addWidget(selfLinks_);
  networkBar->addStretch(1);
  auto* savePng = new QPushButton(QStringLiteral("Save as &PNG..."), networkTab);
  auto* saveSvg = new QPushButton(QStringLiteral("Save as &SVG..."), networkTab);
  networkBar->addWidget(savePng);
  networkBar->addWidget(saveSvg);
  networkLayout->addLayout(networkBar);
  networkView_ = new NetworkView(networkTab);
  networkLayout->addWidget(networkView_, 1);
  tabs_->addTab(networkTab, QStringLiteral("&Network"));
  connect(shownLinks_, &QSpinBox::valueChanged, this, &QtResultsWindow::showStrongestLinks);
  connect(selfLinks_, &QCheckBox::toggled, this, [this] {
    const QSignalBlocker blocker(shownLinks_);
    const int total = static_cast<int>(drawableLinks().size());
    shownLinks_->setRange(total == 0 ? 0 : 1, total);
    showStrongestLinks(shownLinks_->value());
  });
  connect(savePng, &QPushButton::clicked, this, [this] {
    saveWithChooser(QStringLiteral("Save the network as PNG"), QStringLiteral("PNG images (*.png)"),
                    [this](const QString& path) { return networkView_->savePng(path); });
  });
  connect(saveSvg, &QPushButton::clicked, this, [this] {
    saveWithChooser(QStringLiteral("Save the network as SVG"), QStringLiteral("SVG images (*.svg)"),
                    [this](const QString& path) { return networkView_->saveSvg(path); });
  });

  // The link table.
  auto* tableTab = new QWidget(tabs_);
  auto* tableLayout = new QVBoxLayout(tableTab);
  auto* tableBar = new QHBoxLayout;
  geneFilter_ = new QLineEdit(tableTab);
  geneFilter_->setPlaceholderText(QStringLiteral("Filter by gene name"));
  geneFilter_->setClearButtonEnabled(true);
  tableBar->addWidget(geneFilter_, 1);
  auto* copy = new QPushButton(QStringLiteral("&Copy"), tableTab);
  auto* exportButton = new QPushButton(QStringLiteral("&Export TSV..."), tableTab);
  tableBar->addWidget(copy);
  tableBar->addWidget(exportButton);
  tableLayout->addLayout(tableBar);
  linkModel_ = new QStandardItemModel(0, kColumnCount, this);
  for (int column = 0; column < kColumnCount; ++column) {
    linkModel_->setHeaderData(column, Qt::Horizontal, QString::fromLatin1(kColumnTitles[column]));
  }
  auto* filter = new GeneNameFilter(this);
  linkProxy_ = filter;
  linkProxy_->setSourceModel(linkModel_);
  linkTable_ = new QTableView(tableTab);
  linkTable_->setModel(linkProxy_);
  linkTable_->setSortingEnabled(true);
  linkTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  linkTable_->horizontalHeader()->setStretchLastSection(true);
  linkTable_->verticalHeader()->setVisible(false);
  tableLayout->addWidget(linkTable_, 1);
  tabs_->addTab(tableTab, QStringLiteral("&Links"));
  connect(geneFilter_, &QLineEdit::textChanged, this,
          [filter](const QString& text) { filter->setGeneText(text.trimmed()); });
  connect(copy, &QPushButton::clicked, this, &QtResultsWindow::copySelection);
  connect(exportButton, &QPushButton::clicked, this, [this] {
    saveWithChooser(QStringLiteral("Export the links"),
                    QStringLiteral("Tab-separated values (*.tsv)"),
                    [this](const QString& path) { return exportTsv(path); });
  });

  // The convergence plot.
  chartView_ = new QChartView(tabs_);
  chartView_->setRenderHint(QPainter::Antialiasing);
  tabs_->addTab(chartView_, QStringLiteral("&Convergence"));

  resize(900, 700);
}

void QtResultsWindow::setContent(const ResultsWindowContent& content) {
  content_ = content;
  links_ = listLinks(content_.results, content_.linkThreshold);
  setWindowTitle(QString::fromStdString(content_.title));
  buildSummary();
  fillTable();
  fillChart();
  {
    const QSignalBlocker blocker(shownLinks_);
    const int total = static_cast<int>(drawableLinks().size());
    shownLinks_->setRange(total == 0 ? 0 : 1, total);
    shownLinks_->setValue(std::min(kDefaultShownLinks, total));
  }
  showStrongestLinks(shownLinks_->value());
}

QString QtResultsWindow::summaryValue(const QString& label) const {
  for (const SummaryRow& row : content_.summary) {
    if (QString::fromStdString(row.label) == label) return QString::fromStdString(row.value);
  }
  return {};
}

QChart* QtResultsWindow::chart() const { return chartView_->chart(); }

void QtResultsWindow::buildSummary() {
  while (summaryLayout_->rowCount() > 0) summaryLayout_->removeRow(0);
  for (const SummaryRow& row : content_.summary) {
    auto* value = new QLabel(QString::fromStdString(row.value), summaryBox_);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summaryLayout_->addRow(QString::fromStdString(row.label) + QStringLiteral(":"), value);
  }
}

void QtResultsWindow::fillTable() {
  linkModel_->removeRows(0, linkModel_->rowCount());
  const std::vector<std::string>& names = content_.results.names;
  for (const ResultLink& link : links_) {
    QList<QStandardItem*> row;
    row << new QStandardItem(QString::fromStdString(names[static_cast<std::size_t>(link.source)]))
        << new QStandardItem(QString::fromStdString(names[static_cast<std::size_t>(link.target)]));
    for (double value : {link.weight}) {
      auto* item = new QStandardItem;
      item->setData(value, Qt::DisplayRole);
      row << item;
    }
    row << new QStandardItem(QString::fromLatin1(signText(link.weight)));
    for (double value : {link.deviation, link.confidence}) {
      auto* item = new QStandardItem;
      item->setData(value, Qt::DisplayRole);
      row << item;
    }
    for (QStandardItem* item : row) item->setEditable(false);
    linkModel_->appendRow(row);
  }
  // Strongest first until the user sorts otherwise: the model's order.
  linkProxy_->sort(-1);
  linkTable_->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
  linkTable_->resizeColumnsToContents();
}

void QtResultsWindow::fillChart() {
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("Objective per iteration"));
  chart->legend()->hide();
  objectiveSeries_ = new QLineSeries(chart);
  objectiveSeries_->setPointsVisible(true);
  const std::vector<double>& objectives = content_.results.objectives;
  bool allPositive = !objectives.empty();
  double low = 0.0;
  double high = 0.0;
  for (std::size_t k = 0; k < objectives.size(); ++k) {
    objectiveSeries_->append(static_cast<double>(k + 1), objectives[k]);
    allPositive = allPositive && objectives[k] > 0.0;
    low = k == 0 ? objectives[k] : std::min(low, objectives[k]);
    high = k == 0 ? objectives[k] : std::max(high, objectives[k]);
  }
  chart->addSeries(objectiveSeries_);
  auto* iterations = new QValueAxis(chart);
  iterations->setTitleText(QStringLiteral("Iteration"));
  iterations->setLabelFormat(QStringLiteral("%d"));
  iterations->setRange(1.0, std::max(2.0, static_cast<double>(objectives.size())));
  chart->addAxis(iterations, Qt::AlignBottom);
  objectiveSeries_->attachAxis(iterations);
  // A logarithmic scale needs positive values; an objective of 0 falls back to a linear one.
  QAbstractAxis* values = nullptr;
  if (allPositive) {
    auto* logAxis = new QLogValueAxis(chart);
    logAxis->setBase(10.0);
    logAxis->setLabelFormat(QStringLiteral("%.3g"));
    logAxis->setRange(low / 1.5, high * 1.5);
    values = logAxis;
  } else {
    auto* linearAxis = new QValueAxis(chart);
    linearAxis->setRange(low, high > low ? high : low + 1.0);
    values = linearAxis;
  }
  values->setTitleText(QStringLiteral("Objective"));
  chart->addAxis(values, Qt::AlignLeft);
  objectiveSeries_->attachAxis(values);
  QChart* previous = chartView_->chart();
  chartView_->setChart(chart);
  delete previous;
}

std::vector<ResultLink> QtResultsWindow::drawableLinks() const {
  if (selfLinks_->isChecked()) return links_;
  std::vector<ResultLink> drawable;
  for (const ResultLink& link : links_) {
    if (link.source != link.target) drawable.push_back(link);
  }
  return drawable;
}

void QtResultsWindow::showStrongestLinks(int count) {
  std::vector<ResultLink> strongest = drawableLinks();
  strongest.resize(std::min(strongest.size(), static_cast<std::size_t>(std::max(0, count))));
  networkView_->showNetwork(content_.results.names, strongest);
}

void QtResultsWindow::openOutputFolder() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(content_.outputFolder)));
}

QString QtResultsWindow::tableAsTsv(bool selectedOnly) const {
  std::set<int> rows;
  if (selectedOnly && linkTable_->selectionModel() != nullptr) {
    for (const QModelIndex& index : linkTable_->selectionModel()->selectedRows()) {
      rows.insert(index.row());
    }
  }
  if (rows.empty()) {
    for (int row = 0; row < linkProxy_->rowCount(); ++row) rows.insert(row);
  }
  // The model's rows are the links in listLinks' order.
  std::vector<ResultLink> shown;
  for (int row : rows) {
    const int linkIndex = linkProxy_->mapToSource(linkProxy_->index(row, 0)).row();
    shown.push_back(links_[static_cast<std::size_t>(linkIndex)]);
  }
  return QString::fromStdString(linksAsTsv(shown, content_.results.names));
}

bool QtResultsWindow::exportTsv(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = tableAsTsv(false).toUtf8();
  return file.write(bytes) == bytes.size() && file.flush();
}

void QtResultsWindow::copySelection() {
  QApplication::clipboard()->setText(tableAsTsv(true));
}

void QtResultsWindow::saveWithChooser(const QString& caption, const QString& filter,
                                      const std::function<bool(const QString&)>& save) {
  const QString path = saveChooser_(this, caption, filter);
  if (path.isEmpty()) return;
  // A FIFO, device or socket chosen by name is left alone (and a FIFO would block the window).
  if (const WriteStatus replaceable = checkReplaceable(path.toStdString()); !replaceable.ok) {
    QMessageBox::warning(this, caption, QString::fromStdString(replaceable.message));
    return;
  }
  if (!save(path)) {
    QMessageBox::warning(this, caption, QStringLiteral("Cannot write %1").arg(path));
  }
}

}  // namespace kintrace
