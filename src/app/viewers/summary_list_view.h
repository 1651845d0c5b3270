#pragma once

// The list box of the summary window: an item view whose rows all have one
// height, so that placing, scrolling and hit-testing are arithmetic.  Opening
// it on a model of millions of rows costs no more than on one of ten: only
// the rows in sight are asked for their text.  The vertical scroll bar counts
// rows.  Rows can be selected in runs (click, Shift+click, Ctrl+click);
// Enter or Return on the current row emits RowEntered, which the window
// treats as a double-click.

#include <utility>
#include <vector>

#include <QAbstractItemView>

namespace taviron {

class SummaryListView : public QAbstractItemView {
  Q_OBJECT
 public:
  explicit SummaryListView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  // Type-ahead search would format every row; the lists do without it.
  void keyboardSearch(const QString&) override {}
  void reset() override;
  // Repaints the rows shown when the range holds one of them: the base
  // class unites the rectangle of every row of the range, which for a
  // relisted list of millions of rows costs as much as the rows.
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;

  // Width of the widest row in pixels (for the horizontal scroll bar).
  void SetContentWidth(int pixels);
  int RowHeight() const;
  // First row in sight (0-based).
  int FirstVisibleRow() const;
  // Rows that fit the viewport entirely (at least 1).
  int VisibleRows() const;

  QSize sizeHint() const override;

  // The selected rows as runs [first, last] (0-based), ascending and without
  // overlaps.
  std::vector<std::pair<int, int>> SelectedRowRuns() const;

 signals:
  // Enter or Return was pressed on `index`, the current row.
  void RowEntered(const QModelIndex& index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;

 private:
  int RowCount() const;
  QModelIndex RowIndex(int row) const;
  void Relayout();

  int contentWidth_ = 0;
  mutable int rowHeight_ = 0;  // 0: to be measured
};

}  // namespace taviron
