#pragma once

// One list of the summary window as a model over the packet store: a row's
// text is formatted only when the view asks for it, so a list of millions of
// entries costs nothing until it is shown.  The model lists the entries
// 1..Listed(); appending signals only the new rows.  With a filter set, the
// rows are the listed entries that pass it (their numbers kept in a vector);
// each row still reads, and acts on, its entry's own number.

#include <cstdint>
#include <vector>

#include <QAbstractListModel>

#include "core/display/lander_time.h"
#include "core/telemetry/packet_store.h"
#include "core/viewers/summary_filter.h"

namespace taviron {

class SummaryListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  SummaryListModel(const PacketStore& store, ListId list, QObject* parent = nullptr);

  ListId List() const { return list_; }
  // Number of entries listed (whether or not they pass the filter).
  std::int64_t Listed() const { return listed_; }
  // The list's counter in the store (rows there are to list).
  std::int64_t Available() const;
  // Number of rows shown.
  std::int64_t Rows() const;

  // Appends the rows of the entries after the listed ones up to the list's
  // counter (with a filter: those that pass it).  If the list has become
  // shorter than the entries listed, the surplus rows are removed.
  void AppendNewRows();
  // Lists again from entry `from` + 1 on: rows after `from` that are already
  // listed are formatted anew rather than added a second time.
  void RelistFrom(std::int64_t from);

  // Shows only the listed entries that pass `filter` (all of them when the
  // filter is not active).  The model is reset.
  void SetFilter(const SummaryFilter& filter);
  const SummaryFilter& Filter() const { return filter_; }
  bool Filtered() const { return filter_.Active(); }

  // Entry number (1-based) shown in row `row` (0-based); 0 when none.
  std::int64_t EntryAt(std::int64_t row) const;
  // Row (0-based) that shows entry k; -1 when k is not shown.
  std::int64_t RowOf(std::int64_t k) const;

  // Lander times of the rows in `format`: every row shown is written anew.
  void SetTimeFormat(LanderTimeFormat format);
  LanderTimeFormat TimeFormat() const { return format_; }

  // The row text of entry k (1-based); empty when k is not listed.
  QString RowText(std::int64_t k) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const EntryList& Entries() const;
  std::int64_t Counter() const;
  // Removes the filtered rows whose entries are after `k`.
  void RemoveRowsAfterEntry(std::int64_t k);

  const PacketStore& store_;
  ListId list_;
  std::int64_t listed_ = 0;
  SummaryFilter filter_;
  LanderTimeFormat format_ = LanderTimeFormat::Seconds;
  // With an active filter: the listed entries that pass it, ascending.
  std::vector<std::int64_t> rows_;
};

}  // namespace taviron
