#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/link_list.h"
#include "app/results_summary.h"

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QLineSeries;
class QChart;
class QChartView;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace kintrace {

class NetworkView;

// The results of one run in a window of its own: the summary with a button that opens the output
// folder, and three tabs: the network picture of the strongest links (self-links, which in linear
// dynamics are mostly decay and outweigh the rest, only on request), the table of all links
// (sortable, filtered by gene name, copied or exported as tab-separated text) and the objective
// per iteration on a logarithmic scale.
class QtResultsWindow : public QWidget {
  Q_OBJECT

 public:
  // Asks for a file name to save under; returns an empty text on cancel. Replaceable for tests.
  using SaveChooser = std::function<QString(QWidget* owner, const QString& caption,
                                            const QString& filter)>;

  explicit QtResultsWindow(QWidget* parent = nullptr);

  // Shows `content`, replacing what the window showed.
  void setContent(const ResultsWindowContent& content);

  void setSaveChooser(SaveChooser chooser) { saveChooser_ = std::move(chooser); }

  // The links of the table, strongest first, as listLinks gives them.
  const std::vector<ResultLink>& links() const { return links_; }
  // The summary's value shown for `label`, empty when there is no such row.
  QString summaryValue(const QString& label) const;

  // Widgets reached by the tests.
  QTabWidget* tabs() const { return tabs_; }
  NetworkView* networkView() const { return networkView_; }
  QSpinBox* shownLinks() const { return shownLinks_; }
  QCheckBox* selfLinks() const { return selfLinks_; }
  QTableView* linkTable() const { return linkTable_; }
  QSortFilterProxyModel* linkProxy() const { return linkProxy_; }
  QLineEdit* geneFilter() const { return geneFilter_; }
  QLineSeries* objectiveSeries() const { return objectiveSeries_; }
  QChart* chart() const;

  // The table's rows as they are shown (sorted and filtered), as tab-separated text with a header
  // line; only the selected rows when `selectedOnly` and some are selected.
  QString tableAsTsv(bool selectedOnly) const;
  // Writes the shown rows to `path`; false when it cannot be written.
  bool exportTsv(const QString& path) const;

 private:
  void buildSummary();
  void fillTable();
  void fillChart();
  // Draws the `count` strongest links, leaving out links of a variable to itself unless asked.
  void showStrongestLinks(int count);
  // The links the picture may draw.
  std::vector<ResultLink> drawableLinks() const;
  void openOutputFolder();
  void copySelection();
  void saveWithChooser(const QString& caption, const QString& filter,
                       const std::function<bool(const QString&)>& save);

  ResultsWindowContent content_;
  std::vector<ResultLink> links_;
  SaveChooser saveChooser_;

  QFormLayout* summaryLayout_ = nullptr;
  QWidget* summaryBox_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  NetworkView* networkView_ = nullptr;
  QSpinBox* shownLinks_ = nullptr;
  QCheckBox* selfLinks_ = nullptr;
  QStandardItemModel* linkModel_ = nullptr;
  QSortFilterProxyModel* linkProxy_ = nullptr;
  QTableView* linkTable_ = nullptr;
  QLineEdit* geneFilter_ = nullptr;
  QChartView* chartView_ = nullptr;
  QLineSeries* objectiveSeries_ = nullptr;
};

}  // namespace kintrace
