/*
 * Places, scrolls, hit-tests and paints rows of equal height from two numbers: the vertical scroll
 * bar's value, read as the first row in sight, and a row height that is measured once and cached.
 * Changes of the row count, the content width or the font end in Relayout, which sets the scroll
 * bar ranges anew and asks for a repaint. Mouse and most key handling stays in the base class,
 * which calls back into indexAt, moveCursor, setSelection and scrollTo.
 */
#include "app/viewers/summary_list_view.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <QEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace taviron {

namespace {

// Half the int range leaves room to add a height or an offset to the result without overflow. Row
// 200,000,000 at 20 pixels lies at 4,000,000,000, beyond an int, and comes back as 1,073,741,823.
int ClampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}

}  // namespace

SummaryListView::SummaryListView(QWidget* parent) : QAbstractItemView(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Makes the scroll bar's value a row number, which FirstVisibleRow and all the arithmetic built
  // on it rely on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void SummaryListView::setModel(QAbstractItemModel* model) {
  if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
  QAbstractItemView::setModel(model);
  if (model) {
    // Removed rows change the scroll range and a new layout changes what is in sight. Insertions
    // need no connection here, as the base class delivers them to rowsInserted.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Relayout(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Relayout(); });
  }
  Relayout();
}

void SummaryListView::reset() {
  QAbstractItemView::reset();
  Relayout();
}

void SummaryListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>&) {
  if (!topLeft.isValid() || !bottomRight.isValid()) return;
  const int first = FirstVisibleRow();
  // One past the rows that fit entirely, so that a row cut by the bottom edge counts as shown:
  // with first 100 and 20 rows fitting, rows 100 to 120 are tested.
  const int last = first + VisibleRows();
  if (bottomRight.row() >= first && topLeft.row() <= last) viewport()->update();
}

// The repaint is asked for explicitly because the ranges may come out unchanged while the rows
// themselves differ.
void SummaryListView::Relayout() {
  updateGeometries();
  viewport()->update();
}

int SummaryListView::RowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

QModelIndex SummaryListView::RowIndex(int row) const {
  if (!model() || row < 0 || row >= RowCount()) return {};
  return model()->index(row, 0, rootIndex());
}

// Takes the larger of the font's line height plus 2 and the delegate's hint for row 0, and uses it
// for all rows. The result is kept until changeEvent sets the cache to 0, and is at least 1
// because other methods divide by it.
int SummaryListView::RowHeight() const {
  if (rowHeight_ <= 0) {
    int h = fontMetrics().lineSpacing() + 2;
    if (RowCount() > 0) {
      QStyleOptionViewItem option;
      const_cast<SummaryListView*>(this)->initViewItemOption(&option);
      h = std::max(h, itemDelegate()->sizeHint(option, RowIndex(0)).height());
    }
    rowHeight_ = std::max(h, 1);
  }
  return rowHeight_;
}

int SummaryListView::FirstVisibleRow() const { return verticalScrollBar()->value(); }

// 410 pixels at 20 a row give 20, the half row left out. The minimum of 1 keeps paging moving in a
// viewport lower than one row.
int SummaryListView::VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }

void SummaryListView::SetContentWidth(int pixels) {
  contentWidth_ = std::max(0, pixels);
  Relayout();
}

QSize SummaryListView::sizeHint() const {
  const int frame = 2 * frameWidth();
  return {contentWidth_ + frame + verticalScrollBar()->sizeHint().width(),
          RowHeight() * 16 + frame};
}

QRect SummaryListView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model()) return {};
  // Rows above the first in sight get a negative y. The product is formed in 64 bits, since a far
  // row's distance in pixels can exceed an int.
  const std::int64_t y = (static_cast<std::int64_t>(index.row()) - FirstVisibleRow()) * RowHeight();
  // At least the viewport's width, so that the highlight of a short row still reaches the right
  // edge.
  const int width = std::max(contentWidth_, viewport()->width());
  return QRect(-horizontalOffset(), ClampToInt(y), width, RowHeight());
}

QModelIndex SummaryListView::indexAt(const QPoint& point) const {
  // Division rounds toward zero, so without this test a point at y = -5 would hit the first row in
  // sight. The x coordinate is not looked at: a point beside the text still finds its row.
  if (point.y() < 0) return {};
  const std::int64_t row = static_cast<std::int64_t>(FirstVisibleRow()) + point.y() / RowHeight();
  if (row >= RowCount()) return {};
  return RowIndex(static_cast<int>(row));
}

void SummaryListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const int row = index.row();
  const int first = FirstVisibleRow();
  const int visible = VisibleRows();
  int target = first;
  switch (hint) {
    case EnsureVisible:
      if (row < first) {
        target = row;
      } else if (row >= first + visible) {
        // Makes the row the last one that fits entirely: with first 100 and 20 rows fitting, row
        // 125 gives 106, which shows 106 to 125.
        target = row - visible + 1;
      }
      break;
    case PositionAtTop:
      target = row;
      break;
    case PositionAtBottom:
      target = row - visible + 1;
      break;
    case PositionAtCenter:
      target = row - visible / 2;
      break;
  }
  // The scroll bar limits the value to its range, so a target before the first row or past the
  // last full page needs no check above.
  verticalScrollBar()->setValue(target);
}

QModelIndex SummaryListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int rows = RowCount();
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  // Without a current row the count starts at -1: Down then leads to row 0, and Page Down with 20
  // rows fitting to row 19. The clamp at the end stops at the first and last row instead of
  // wrapping.
  const int row = current.isValid() ? current.row() : -1;
  int next = row;
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
      next = row - 1;
      break;
    case MoveDown:
    case MoveNext:
      next = row + 1;
      break;
    case MovePageUp:
      next = row - VisibleRows();
      break;
    case MovePageDown:
      next = row + VisibleRows();
      break;
    case MoveHome:
      next = 0;
      break;
    case MoveEnd:
      next = rows - 1;
      break;
    default:
      return current;
  }
  return RowIndex(std::clamp(next, 0, rows - 1));
}

int SummaryListView::horizontalOffset() const { return horizontalScrollBar()->value(); }

// In pixels, as the base class expects, although the scroll bar holds a row number.
int SummaryListView::verticalOffset() const {
  return ClampToInt(static_cast<std::int64_t>(FirstVisibleRow()) * RowHeight());
}

void SummaryListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  // An empty list has to leave here, since the clamp in rowAt would get an upper bound of -1,
  // below its lower one.
  if (!selectionModel() || RowCount() == 0) return;
  const QRect r = rect.normalized();
  const auto rowAt = [&](int y) {
    // Rows above the viewport (a drag or Shift+click begun before the view
    // scrolled) lie at negative y: round down.
    const int h = RowHeight();
    // With rows of 20 pixels, y from -1 to -20 gives -1 and y = -21 gives -2.
    const std::int64_t above = y < 0 ? -((static_cast<std::int64_t>(-y) + h - 1) / h) : y / h;
    const std::int64_t row = static_cast<std::int64_t>(FirstVisibleRow()) + above;
    return static_cast<int>(std::clamp<std::int64_t>(row, 0, RowCount() - 1));
  };
  const int top = rowAt(r.top());
  const int bottom = rowAt(r.bottom());
  selectionModel()->select(QItemSelection(RowIndex(top), RowIndex(bottom)), command);
}

QRegion SummaryListView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const QRect view = viewport()->rect();
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid()) continue;
    // The two end rows are enough to span a range, so the cost depends on the number of ranges and
    // not on the rows in them.
    const QRect top = visualRect(RowIndex(range.top()));
    const QRect bottom = visualRect(RowIndex(range.bottom()));
    region += top.united(bottom).intersected(view);
  }
  return region;
}

// The selection model may hold its ranges in any order, so they are sorted before being joined.
// Neighbouring runs are joined too: (5,7), (1,3), (4,4) become the single run (1,7).
std::vector<std::pair<int, int>> SummaryListView::SelectedRowRuns() const {
  std::vector<std::pair<int, int>> runs;
  if (!selectionModel()) return runs;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    if (range.isValid()) runs.emplace_back(range.top(), range.bottom());
  }
  std::sort(runs.begin(), runs.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& run : runs) {
    if (!merged.empty() && run.first <= merged.back().second + 1) {
      // A run may lie inside the one before it: after (1,9), the run (2,3) must not shorten the
      // end to 3.
      merged.back().second = std::max(merged.back().second, run.second);
    } else {
      merged.push_back(run);
    }
  }
  return merged;
}

void SummaryListView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the numeric keypad carries this modifier and would otherwise not count as a plain key
  // press.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (enter && mods == Qt::NoModifier) {
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
      emit RowEntered(current);
      event->accept();
      return;
    }
  }
  QAbstractItemView::keyPressEvent(event);
}

void SummaryListView::updateGeometries() {
  const int rows = RowCount();
  const int visible = VisibleRows();
  QScrollBar* v = verticalScrollBar();
  v->setSingleStep(1);
  v->setPageStep(visible);
  // Ends where the last page is full: 1000 rows with 20 fitting give 0 to 980. When all rows fit,
  // the range is 0 to 0 and no bar is needed. Shrinking the range also pulls the value back after
  // rows have gone.
  v->setRange(0, std::max(0, rows - visible));
  QScrollBar* h = horizontalScrollBar();
  h->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0'))));
  h->setPageStep(std::max(1, viewport()->width()));
  h->setRange(0, std::max(0, contentWidth_ - viewport()->width()));
  QAbstractItemView::updateGeometries();
}

void SummaryListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  Relayout();
}

// The vertical distance is given in rows, not pixels, so the picture cannot be shifted by it; the
// viewport is painted again instead.
void SummaryListView::scrollContentsBy(int, int) { viewport()->update(); }

void SummaryListView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // Must precede Relayout, which divides by the row height and would otherwise use that of the
    // old font.
    rowHeight_ = 0;
    Relayout();
  }
  QAbstractItemView::changeEvent(event);
}

void SummaryListView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const int rows = RowCount();
  if (rows == 0) return;
  const int h = RowHeight();
  // Limits the work to the exposed strip: with row 100 on top and 20 pixels a row, y from 45 to
  // 130 paints rows 102 to 106.
  const int first = FirstVisibleRow() + std::max(0, event->rect().top()) / h;
  const int last = std::min<std::int64_t>(
      rows - 1, static_cast<std::int64_t>(FirstVisibleRow()) + event->rect().bottom() / h);
  QStyleOptionViewItem base;
  initViewItemOption(&base);
  const QModelIndex current = currentIndex();
  const bool focused = hasFocus();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = RowIndex(row);
    // A fresh copy for each row, or the selected and focus flags of one row would carry over to
    // the next.
    QStyleOptionViewItem option = base;
    option.rect = visualRect(index);
    option.state |= QStyle::State_Enabled;
    if (selectionModel() && selectionModel()->isSelected(index)) {
      option.state |= QStyle::State_Selected;
    }
    if (focused && index == current) option.state |= QStyle::State_HasFocus;
    itemDelegate()->paint(&painter, option, index);
  }
}

}  // namespace taviron
