#pragma once

// One list of the summary window as a model over the packet store: a row's
// text is formatted only when the view asks for it, so a list of millions of
// entries costs nothing until it is shown.  The model shows the entries
// listed so far (1..Listed()); appending signals only the new rows.

#include <cstdint>

#include <QAbstractListModel>

#include "telemetry/packet_store.h"

namespace taviron {

class SummaryListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  SummaryListModel(const PacketStore& store, ListId list, QObject* parent = nullptr);

  ListId List() const { return list_; }
  // Number of rows listed.
  std::int64_t Listed() const { return listed_; }
  // The list's counter in the store (rows there are to list).
  std::int64_t Available() const;

  // Appends the rows of the entries after the listed ones up to the list's
  // counter.  If the list has become shorter than the rows listed, the
  // surplus rows are removed.
  void AppendNewRows();
  // Lists again from entry `from` + 1 on: rows after `from` that are already
  // listed are formatted anew rather than added a second time.
  void RelistFrom(std::int64_t from);

  // The row text of entry k (1-based); empty when k is not listed.
  QString RowText(std::int64_t k) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const EntryList& Entries() const;
  std::int64_t Counter() const;

  const PacketStore& store_;
  ListId list_;
  std::int64_t listed_ = 0;
};

}  // namespace taviron
