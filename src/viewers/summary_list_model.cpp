/*
 * Shows one of the packet store's three lists as rows of a Qt list model, with the text made on
 * demand. listed_ is the row count the views have been told of; growth in the store stays
 * invisible until AppendNewRows or RelistFrom announces it.
 */
#include "viewers/summary_list_model.h"

#include <algorithm>
#include <limits>

#include "viewers/summary_rows.h"

namespace taviron {

namespace {

// A view addresses rows with int.
constexpr std::int64_t kMaxRows = std::numeric_limits<int>::max();

}  // namespace

SummaryListModel::SummaryListModel(const PacketStore& store, ListId list, QObject* parent)
    : QAbstractListModel(parent), store_(store), list_(list) {}

const EntryList& SummaryListModel::Entries() const {
  switch (list_) {
    case ListId::Housekeeping:
      return store_.HousekeepingList;
    case ListId::Science:
      return store_.ScienceList;
    case ListId::Information:
      break;
  }
  return store_.InformationList;
}

std::int64_t SummaryListModel::Counter() const {
  switch (list_) {
    case ListId::Housekeeping:
      return store_.Counts.HousekeepingCount;
    case ListId::Science:
      return store_.Counts.ScienceCount;
    case ListId::Information:
      break;
  }
  return store_.Counts.InformationCount;
}

// AppendNewRows takes this as its target; the upper bound keeps the casts to int from overflowing.
std::int64_t SummaryListModel::Available() const {
  // The counter, but never an entry the list does not hold.
  return std::clamp<std::int64_t>(std::min(Counter(), Entries().Count()), 0, kMaxRows);
}

void SummaryListModel::AppendNewRows() {
  const std::int64_t target = Available();
  if (target > listed_) {
    // Qt wants inclusive, zero-based rows: going from 5 to 8 inserts rows 5..7. listed_ may change
    // only between the begin and end calls, or views would see a wrong count.
    beginInsertRows(QModelIndex(), static_cast<int>(listed_), static_cast<int>(target - 1));
    listed_ = target;
    endInsertRows();
  } else if (target < listed_) {
    beginRemoveRows(QModelIndex(), static_cast<int>(target), static_cast<int>(listed_ - 1));
    listed_ = target;
    endRemoveRows();
  }
}

void SummaryListModel::RelistFrom(std::int64_t from) {
  from = std::max<std::int64_t>(from, 0);
  // Rows about to be removed are not reported as changed; only from..keep-1 are, before
  // AppendNewRows adjusts the length.
  const std::int64_t keep = std::min(listed_, Available());
  if (from < keep) {
    emit dataChanged(index(static_cast<int>(from)), index(static_cast<int>(keep - 1)),
                     {Qt::DisplayRole});
  }
  AppendNewRows();
}

QString SummaryListModel::RowText(std::int64_t k) const {
  // Entries are numbered from 1. The Valid test covers a list that has shrunk since the rows were
  // announced.
  if (k < 1 || k > listed_ || !Entries().Valid(k)) return {};
  return QString::fromStdString(SummaryRow(list_, Entries()[k], k));
}

int SummaryListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a row has no children.
  return parent.isValid() ? 0 : static_cast<int>(listed_);
}

QVariant SummaryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return RowText(static_cast<std::int64_t>(index.row()) + 1);
}

}  // namespace taviron
