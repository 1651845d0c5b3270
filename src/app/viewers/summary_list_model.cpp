#include "app/viewers/summary_list_model.h"

#include <algorithm>
#include <limits>

#include "core/viewers/summary_rows.h"

namespace taviron {

namespace {

// A view addresses rows with int.
constexpr std::int64_t kMaxRows = std::numeric_limits<int>::max();

}  // namespace

// The store is held by reference and must outlive the model. No entry is listed until
// AppendNewRows or RelistFrom runs.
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

std::int64_t SummaryListModel::Available() const {
  // The counter, but never an entry the list does not hold.
  return std::clamp<std::int64_t>(std::min(Counter(), Entries().Count()), 0, kMaxRows);
}

std::int64_t SummaryListModel::Rows() const {
  return Filtered() ? static_cast<std::int64_t>(rows_.size()) : listed_;
}

// Relies on rows_ being ascending: with rows 2, 5, 9 and k = 5, the search stops at 9 and only row
// 2 goes.
void SummaryListModel::RemoveRowsAfterEntry(std::int64_t k) {
  const auto first = std::upper_bound(rows_.begin(), rows_.end(), k);
  if (first == rows_.end()) return;
  const int from = static_cast<int>(first - rows_.begin());
  beginRemoveRows(QModelIndex(), from, static_cast<int>(rows_.size()) - 1);
  rows_.erase(first, rows_.end());
  endRemoveRows();
}

void SummaryListModel::AppendNewRows() {
  const std::int64_t target = Available();
  if (Filtered()) {
    if (target > listed_) {
      std::vector<std::int64_t> added;
      AppendMatchingEntries(Entries(), filter_, listed_ + 1, target, added);
      // Advances even when no new entry passes, so the next call does not test the same entries
      // again.
      listed_ = target;
      if (!added.empty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
        rows_.insert(rows_.end(), added.begin(), added.end());
        endInsertRows();
      }
    } else if (target < listed_) {
      listed_ = target;
      RemoveRowsAfterEntry(target);
    }
    return;
  }
  if (target > listed_) {
    // Qt wants the first and last new row, both inclusive: going from 10 listed entries to 13
    // announces rows 10 to 12.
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
  // Entries past the store's present end are left out here; the closing AppendNewRows removes
  // their rows.
  const std::int64_t keep = std::min(listed_, Available());
  if (from < keep && !Filtered()) {
    emit dataChanged(index(static_cast<int>(from)), index(static_cast<int>(keep - 1)),
                     {Qt::DisplayRole});
  } else if (from < keep) {
    // The entries from + 1..keep may read differently now, and so pass the
    // filter differently: their rows are formatted anew when they still
    // pass as before, else replaced.
    std::vector<std::int64_t> fresh;
    AppendMatchingEntries(Entries(), filter_, from + 1, keep, fresh);
    // Finds the rows showing entries from + 1 to keep: with rows 2, 5, 9, from = 4 and keep = 8, a
    // is 1 and b is 2, so only entry 5 is compared.
    const auto first = std::upper_bound(rows_.begin(), rows_.end(), from);
    const auto last = std::upper_bound(first, rows_.end(), keep);
    const int a = static_cast<int>(first - rows_.begin());
    const int b = static_cast<int>(last - rows_.begin());
    // Same entries in the same rows need only a repaint, which leaves the view's selection alone.
    if (std::equal(first, last, fresh.begin(), fresh.end())) {
      if (a < b) emit dataChanged(index(a), index(b - 1), {Qt::DisplayRole});
    } else {
      if (a < b) {
        beginRemoveRows(QModelIndex(), a, b - 1);
        rows_.erase(rows_.begin() + a, rows_.begin() + b);
        endRemoveRows();
      }
      if (!fresh.empty()) {
        beginInsertRows(QModelIndex(), a, a + static_cast<int>(fresh.size()) - 1);
        // Inserting at a keeps rows_ ascending, which the binary searches depend on.
        rows_.insert(rows_.begin() + a, fresh.begin(), fresh.end());
        endInsertRows();
      }
    }
  }
  AppendNewRows();
}

void SummaryListModel::SetFilter(const SummaryFilter& filter) {
  beginResetModel();
  filter_ = filter;
  // The swap also releases the old vector's memory, which clear() would not.
  std::vector<std::int64_t>().swap(rows_);
  if (filter_.Active()) AppendMatchingEntries(Entries(), filter_, 1, listed_, rows_);
  endResetModel();
}

std::int64_t SummaryListModel::EntryAt(std::int64_t row) const {
  if (row < 0 || row >= Rows()) return 0;
  return Filtered() ? rows_[static_cast<size_t>(row)] : row + 1;
}

std::int64_t SummaryListModel::RowOf(std::int64_t k) const {
  if (k < 1 || k > listed_) return -1;
  if (!Filtered()) return k - 1;
  // With rows 2, 5, 9, entry 5 gives row 1, while entry 6 lands on 9 and gives -1.
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), k);
  return it != rows_.end() && *it == k ? it - rows_.begin() : -1;
}

QString SummaryListModel::RowText(std::int64_t k) const {
  if (k < 1 || k > listed_ || !Entries().Valid(k)) return {};
  return QString::fromStdString(SummaryRow(list_, Entries()[k], k, format_));
}

void SummaryListModel::SetTimeFormat(LanderTimeFormat format) {
  if (format == format_) return;
  format_ = format;
  if (Rows() > 0) emit dataChanged(index(0), index(static_cast<int>(Rows() - 1)));
}

int SummaryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Rows());
}

QVariant SummaryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  // A row out of range gives entry 0, for which RowText returns an empty text.
  return RowText(EntryAt(index.row()));
}

}  // namespace taviron
