/*
 * Presents the links of a network as a flat, read-only table that can be filtered and sorted
 * without moving the links themselves. Links and names are shared immutable vectors; what changes
 * is a list of link indices, one per visible row, and data() goes through it to reach a link.
 * Filter, self-link and sort changes all edit one order record and pass through reorder(), which
 * computes the new list at once or on a worker thread. Both ways end in show(), where a generation
 * number decides whether the list is still wanted.
 */
#include "app_qt/link_table_model.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include "app/short_number_text.h"

namespace kintrace {
namespace {

// Indexed directly by column number in headerData(), so the titles must stay in the order of the
// column constants.
const char* const kColumnTitles[kLinkColumnCount] = {"Source",     "Kind",       "Target",
                                                     "Weight",     "Sign",       "Deviation",
                                                     "Confidence", "Support",    "Stability"};

// Support is left out although it holds digits: its cell is the text "k/K", so it gets no
// full-precision tooltip and is right-aligned by a separate test.
bool numberColumn(int column) {
  return column == kWeightColumn || column == kDeviationColumn || column == kConfidenceColumn ||
         column == kStabilityColumn;
}

}  // namespace

// Starts with empty vectors rather than null pointers, because reorder() and show() dereference
// both without a check. The watcher reports through the event loop of this object's thread, so
// show() never changes rows on the worker's thread.
LinkTableModel::LinkTableModel(QObject* parent)
    : QAbstractTableModel(parent),
      links_(std::make_shared<const std::vector<ResultLink>>()),
      names_(std::make_shared<const std::vector<std::string>>()),
      watcher_(std::make_unique<QFutureWatcher<Ordered>>()) {
  connect(watcher_.get(), &QFutureWatcher<Ordered>::resultReadyAt, this,
          [this](int index) { show(watcher_->resultAt(index)); });
}

// A reordering still running is waited for: it reads the links this model shares.
LinkTableModel::~LinkTableModel() { watcher_->waitForFinished(); }

// Both pointers must be non-null, and the source and target of each link must be valid positions
// in names. The ordering runs on the calling thread whatever the number of links.
void LinkTableModel::setLinks(std::shared_ptr<const std::vector<ResultLink>> links,
                              std::shared_ptr<const std::vector<std::string>> names,
                              int timeCourses) {
  beginResetModel();
  links_ = std::move(links);
  names_ = std::move(names);
  timeCourses_ = timeCourses;
  // The list's order, unfiltered; self-links stay as asked. Without a sort this is one pass.
  const bool selfLinks = order_.selfLinks;
  order_ = LinkOrder{};
  order_.selfLinks = selfLinks;
  rows_ = orderedLinkRows(*links_, *names_, order_);
  // A reordering of the previous links still running is shown no more.
  shownGeneration_ = ++generation_;
  endResetModel();
  // Sent here because show() drops an outdated result silently; without it, a listener told of a
  // running reordering would wait on.
  emit reorderingChanged(false);
}

void LinkTableModel::setFilterText(const QString& text) {
  const std::string filter = text.toStdString();
  if (filter == order_.filter) return;
  order_.filter = filter;
  reorder();
}

void LinkTableModel::setSelfLinksShown(bool shown) {
  if (shown == order_.selfLinks) return;
  order_.selfLinks = shown;
  reorder();
}

// Unlike the filter and self-link setters, this reorders even when column and direction are
// unchanged.
void LinkTableModel::sort(int column, Qt::SortOrder order) {
  order_.column = column;
  order_.descending = order == Qt::DescendingOrder;
  reorder();
}

// Each request takes a new generation, which makes results of earlier ones outdated. If request 4
// is still computing when request 5 is made, show() finds 4 != 5 and discards the late list. A
// link count equal to the threshold is still handled at once.
void LinkTableModel::reorder() {
  const unsigned generation = ++generation_;
  if (static_cast<long long>(links_->size()) <= backgroundThreshold_) {
    show({generation, orderedLinkRows(*links_, *names_, order_)});
    return;
  }
  emit reorderingChanged(true);
  // The worker shares the links and names and has its own copy of the order.
  watcher_->setFuture(QtConcurrent::run(
      [links = links_, names = names_, order = order_, generation] {
        return Ordered{generation, orderedLinkRows(*links, *names, order)};
      }));
}

// The row list holds indices into links_. The generation test also protects that: setLinks()
// raises the number, so a list computed for replaced links is not applied to the new ones.
void LinkTableModel::show(Ordered ordered) {
  // Only the newest request is shown; older ones finish unseen.
  if (ordered.generation != generation_) return;
  // Another filter shows other rows: the view starts afresh.
  if (ordered.rows.size() != rows_.size()) {
    // A reset invalidates persistent indexes, so a selection does not survive a change in the
    // number of rows.
    beginResetModel();
    rows_ = std::move(ordered.rows);
    shownGeneration_ = ordered.generation;
    endResetModel();
    emit reorderingChanged(false);
    return;
  }
  // Must come before the persistent indexes are read, since selection models may create more of
  // them in answer to this signal.
  emit layoutAboutToBeChanged();
  // Selected rows follow their links to their new places (or are dropped when filtered out).
  const QModelIndexList persistent = persistentIndexList();
  QModelIndexList moved;
  if (!persistent.isEmpty()) {
    // Maps link index to new row, -1 for links not shown; sized by all links because rows hold
    // link indices. With old rows {0, 1, 2} and new rows {2, 0, 1}, a selection on row 0 is link 0
    // and moves to row 1. Two filters can show equally many but different rows, which is where -1
    // occurs.
    std::vector<int> newRowOf(links_->size(), -1);
    for (std::size_t row = 0; row < ordered.rows.size(); ++row) {
      newRowOf[static_cast<std::size_t>(ordered.rows[row])] = static_cast<int>(row);
    }
    for (const QModelIndex& index : persistent) {
      const int row = newRowOf[static_cast<std::size_t>(linkAt(index.row()))];
      moved << (row < 0 ? QModelIndex() : createIndex(row, index.column()));
    }
  }
  // Replaced only after the loop above, which needs the old rows to find the link behind each old
  // index.
  rows_ = std::move(ordered.rows);
  shownGeneration_ = ordered.generation;
  changePersistentIndexList(persistent, moved);
  emit layoutChanged();
  emit reorderingChanged(false);
}

int LinkTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LinkTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kLinkColumnCount;
}

QVariant LinkTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ResultLink& link = (*links_)[static_cast<std::size_t>(linkAt(index.row()))];
  const int column = index.column();
  const auto nameOf = [this](int variable) {
    return QString::fromStdString((*names_)[static_cast<std::size_t>(variable)]);
  };
  // Falls back to stability, so it is meant for number columns only; both callers below exclude
  // the others first.
  const auto figure = [&]() -> double {
    switch (column) {
      case kWeightColumn: return link.weight;
      case kDeviationColumn: return link.deviation;
      case kConfidenceColumn: return link.confidence;
      default: return link.stability;
    }
  };
  switch (role) {
    case Qt::DisplayRole:
      switch (column) {
        case kSourceColumn: return nameOf(link.source);
        case kKindColumn: return QString::fromLatin1(link.fromInput ? "input" : "gene");
        case kTargetColumn: return nameOf(link.target);
        case kSignColumn: return QString::fromLatin1(signText(link.weight));
        case kSupportColumn:
          // "k/K": how many of the K time courses back the link; empty when not known.
          return link.support < 0 ? QString()
                                  : QStringLiteral("%1/%2").arg(link.support).arg(timeCourses_);
        case kStabilityColumn:
          // An unknown stability (NaN) leaves the cell empty, and the tooltip branch skips it
          // likewise.
          if (std::isnan(link.stability)) return {};
          return link.stability;
        default: return figure();  // the view shows six significant digits
      }
    case Qt::ToolTipRole:
      if (column == kSourceColumn) return nameOf(link.source);
      if (column == kTargetColumn) return nameOf(link.target);
      if (numberColumn(column) && !(column == kStabilityColumn && std::isnan(link.stability))) {
        return QString::fromStdString(shortNumberText(figure()));  // every digit
      }
      return {};
    case Qt::TextAlignmentRole:
      if (column == kSignColumn) return int{Qt::AlignCenter};
      if (numberColumn(column) || column == kSupportColumn) {
        return int{Qt::AlignRight | Qt::AlignVCenter};
      }
      return {};
    default:
      return {};
  }
}

QVariant LinkTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kLinkColumnCount) {
    // Row headers get Qt's default, the row number counted from 1; it numbers the visible rows,
    // not the links.
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole) return QString::fromLatin1(kColumnTitles[section]);
  if (role == Qt::ToolTipRole) {
    if (section == kWeightColumn) {
      return QStringLiteral("Sorted by |weight|; the sign is in the next column");
    }
    if (section == kKindColumn) return QStringLiteral("What the source is: a gene or an input row");
  }
  return {};
}

}  // namespace kintrace
