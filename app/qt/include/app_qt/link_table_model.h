#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "app/link_list.h"
#include "app/link_order.h"

template <typename T>
class QFutureWatcher;

namespace kintrace {

// The results window's link table as a model over the run's links, one row per shown link, so
// that a network of millions of links costs no item per cell. Sorting (a click on a column title)
// and filtering by gene name reorder the rows: at once for small lists, and on a worker thread for
// lists longer than backgroundThreshold(), while the table keeps showing the previous order and
// the window stays responsive; only the newest request is shown.
class LinkTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit LinkTableModel(QObject* parent = nullptr);
  ~LinkTableModel() override;

  // Shows `links` between the variables named by `names`, in the list's order, unfiltered (the
  // self-links as setSelfLinksShown says);
  // `timeCourses` is K of the support column's "k/K".
  void setLinks(std::shared_ptr<const std::vector<ResultLink>> links,
                std::shared_ptr<const std::vector<std::string>> names, int timeCourses);
  // Keeps the links whose source or target name holds `text` (any ASCII case).
  void setFilterText(const QString& text);
  // Lists the links of a variable to itself too (false at first; kept across setLinks).
  void setSelfLinksShown(bool shown);
  bool selfLinksShown() const { return order_.selfLinks; }

  // The index into the links of the shown row `row`.
  int linkAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  // True while a reordering runs on the worker thread.
  bool reordering() const { return generation_ != shownGeneration_; }
  // Lists longer than this are reordered off the window's thread.
  int backgroundThreshold() const { return backgroundThreshold_; }
  void setBackgroundThreshold(int links) { backgroundThreshold_ = links; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 signals:
  // A reordering started (true) or its rows are shown (false).
  void reorderingChanged(bool running);

 private:
  struct Ordered {
    unsigned generation = 0;
    std::vector<int> rows;
  };
  void reorder();
  void show(Ordered ordered);

  std::shared_ptr<const std::vector<ResultLink>> links_;
  std::shared_ptr<const std::vector<std::string>> names_;
  int timeCourses_ = 0;
  LinkOrder order_;
  std::vector<int> rows_;
  unsigned generation_ = 0;       // of the newest request
  unsigned shownGeneration_ = 0;  // of the rows shown
  int backgroundThreshold_ = 200000;
  std::unique_ptr<QFutureWatcher<Ordered>> watcher_;
};

}  // namespace kintrace
