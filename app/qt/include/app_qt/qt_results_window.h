#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/link_list.h"
#include "app/results_summary.h"

class QAction;
class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QLineSeries;
class QChart;
class QChartView;
class QMenuBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
template <typename T>
class QFutureWatcher;

namespace kintrace {

class LinkTableModel;
class NetworkView;

// The results of one run in a window of its own, with a menu bar (File: Open results, Import
// tables, Save picture, Export links, Close; Help: Manual, About): the summary with a button that
// opens the output folder, and three tabs: the network picture of the strongest links (self-links,
// which in linear dynamics are mostly decay and outweigh the rest, only on request; at most
// kMostDrawnLinks), the table of all links (self-links too on request; sortable, names in natural order and weights by
// magnitude, filtered by gene name, copied or exported as tab-separated text) and the objective per
// iteration. Its size and place are remembered between sessions. Escape and Ctrl+W close it.
class QtResultsWindow : public QWidget {
  Q_OBJECT

 public:
  // What a save dialog is asked: its caption, the path it starts at (the output folder and a
  // suggested name) and its filters ("PNG images (*.png)") with the suffix of each (".png").
  struct SaveRequest {
    QString caption;
    QString startPath;
    QStringList filters;
    QStringList suffixes;
  };
  // Asks for a file name to save under and reports the filter chosen; returns an empty text on
  // cancel. Replaceable for tests.
  using SaveChooser = std::function<QString(QWidget* owner, const SaveRequest& request,
                                            QString& chosenFilter)>;
  // Asks for a results folder, starting at `start`; an empty text on cancel.
  using FolderChooser = std::function<QString(QWidget* owner, const QString& start)>;
  // Shows a message the user acknowledges.
  using MessagePresenter =
      std::function<void(QWidget* owner, const QString& caption, const QString& text)>;

  explicit QtResultsWindow(QWidget* parent = nullptr);
  ~QtResultsWindow() override;

  // Shows `content`, replacing what the window showed. A network of more than
  // listingThreshold() entries (N x N) is listed on a worker thread: the table and the picture
  // follow when it is done (linksShown), meanwhile a note says so and the window stays usable.
  void setContent(const ResultsWindowContent& content);
  long long listingThreshold() const { return listingThreshold_; }
  void setListingThreshold(long long entries) { listingThreshold_ = entries; }
  // Shows the results folder `folder` (loadResultsFolder); on failure keeps what was shown, tells
  // the user why and returns false.
  bool openResultsFolder(const QString& folder);

  void setSaveChooser(SaveChooser chooser) { saveChooser_ = std::move(chooser); }
  void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }
  void setMessagePresenter(MessagePresenter presenter) { messagePresenter_ = std::move(presenter); }
  // Shows a folder in the desktop's file manager; false when none could. Replaceable for tests.
  using FolderOpener = std::function<bool(const QString& folder)>;
  void setFolderOpener(FolderOpener opener) { folderOpener_ = std::move(opener); }

  // The links of the table, strongest first, as listLinks gives them.
  const std::vector<ResultLink>& links() const { return *links_; }
  const ResultsWindowContent& content() const { return content_; }
  // The summary's value shown for `label`, empty when there is no such row.
  QString summaryValue(const QString& label) const;

  // Widgets reached by the tests.
  QTabWidget* tabs() const { return tabs_; }
  NetworkView* networkView() const { return networkView_; }
  QSpinBox* shownLinks() const { return shownLinks_; }
  QCheckBox* selfLinks() const { return selfLinks_; }
  // The Links tab's Self-links box, which follows the picture's (either ticks both).
  QCheckBox* tableSelfLinks() const { return tableSelfLinks_; }
  QCheckBox* showInputs() const { return showInputs_; }
  QLabel* drawnNote() const { return drawnNote_; }
  QLabel* legend() const { return legend_; }
  QTableView* linkTable() const { return linkTable_; }
  LinkTableModel* linkModel() const { return linkModel_; }
  // Shown while the table's rows are reordered in the background.
  QLabel* reorderingNote() const { return reorderingNote_; }
  // Shown while a large network's links are listed in the background.
  QLabel* listingNote() const { return listingNote_; }
  QLineEdit* geneFilter() const { return geneFilter_; }
  QLineSeries* objectiveSeries() const { return objectiveSeries_; }
  QChart* chart() const;
  QMenuBar* menuBar() const { return menuBar_; }
  QWidget* summaryBox() const { return summaryBox_; }
  // The text shown for the convergence point under the mouse (empty before any).
  const QString& hoveredPointText() const { return hoveredPointText_; }
  // The menu actions by their object names ("openResults", "importTables", "savePicture",
  // "exportLinks", "close", "manual", "about").
  QAction* action(const QString& name) const;

  // The table's rows as they are shown (sorted and filtered), as tab-separated text with a header
  // line; only the selected rows when `selectedOnly` and some are selected.
  QString tableAsTsv(bool selectedOnly) const;
  // Writes the shown rows to `path`; false when it cannot be written, with the system's reason in
  // `problem` when given.
  bool exportTsv(const QString& path, QString* problem = nullptr) const;

 signals:
  // File > Import tables...: the main window opens its import dialog.
  void importTablesRequested();
  // The links of the content are in the table and the picture has been asked for.
  void linksShown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct ListedLinks {
    unsigned generation = 0;
    std::vector<ResultLink> links;
  };
  void buildMenus();
  // Shows `links` (listLinks of the content) in the table and the picture.
  void showLinks(std::vector<ResultLink> links);
  void linksListed(ListedLinks listed);
  void buildSummary();
  void fillTable();
  void fillChart();
  // Draws the `count` strongest links, leaving out links of a variable to itself and links from
  // the input rows unless asked.
  void showStrongestLinks(int count);
  // Sets the spin box's range and the note on how many links the picture can draw.
  void updateShownRange();
  // How many links the picture may draw, and the `count` strongest of them.
  int drawableLinkCount() const;
  std::vector<ResultLink> strongestDrawableLinks(int count) const;
  void selectLinksOf(int variable);
  void openOutputFolder();
  void chooseResultsFolder();
  void copySelection();
  void savePicture(const QStringList& filters, const QStringList& suffixes);
  void exportLinks();
  void showAbout();
  // Asks where to save with `request`, adds the chosen filter's suffix when the name has none of
  // the request's suffixes, and has `save` write it; tells the user when it cannot be written.
  void saveWithChooser(
      const SaveRequest& request,
      const std::function<bool(const QString& path, const QString& suffix, QString& problem)>& save);
  // Gives the summary the height it needs, as far as the network keeps half of the window's
  // height; after the user has dragged the line between them, nothing.
  void fitSummaryHeight();
  void restoreSize();
  void rememberSize() const;

  ResultsWindowContent content_;
  // Shared with the table's model and its background sorting.
  std::shared_ptr<const std::vector<ResultLink>> links_ =
      std::make_shared<const std::vector<ResultLink>>();
  LinkTally tally_;
  SaveChooser saveChooser_;
  FolderChooser folderChooser_;
  MessagePresenter messagePresenter_;
  FolderOpener folderOpener_;
  QString hoveredPointText_;
  bool summaryHeightByUser_ = false;
  unsigned contentGeneration_ = 0;
  long long listingThreshold_ = 1'000'000;  // entries: a network of 1,000 variables
  std::unique_ptr<QFutureWatcher<ListedLinks>> watcher_;
  QLabel* listingNote_ = nullptr;

  QMenuBar* menuBar_ = nullptr;
  // The summary in two columns of rows, the first half of the rows in the first.
  QFormLayout* summaryColumns_[2] = {nullptr, nullptr};
  QWidget* summaryBox_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  NetworkView* networkView_ = nullptr;
  QSpinBox* shownLinks_ = nullptr;
  QTimer* shownLinksDelay_ = nullptr;
  QCheckBox* selfLinks_ = nullptr;
  QCheckBox* tableSelfLinks_ = nullptr;
  QCheckBox* showInputs_ = nullptr;  // shown only when some link comes from an input row
  QLabel* drawnNote_ = nullptr;
  QLabel* legend_ = nullptr;
  LinkTableModel* linkModel_ = nullptr;
  QLabel* reorderingNote_ = nullptr;
  QTableView* linkTable_ = nullptr;
  QLineEdit* geneFilter_ = nullptr;
  QChartView* chartView_ = nullptr;
  QLineSeries* objectiveSeries_ = nullptr;
};

}  // namespace kintrace
