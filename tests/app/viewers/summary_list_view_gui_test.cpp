// The summary list box: uniform rows, only the rows in sight formatted.
#include "app/viewers/summary_list_view.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace taviron {
namespace {

// A model of n rows that counts the texts it is asked for.
class CountingModel : public QAbstractListModel {
 public:
  explicit CountingModel(int n) : n_(n) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : n_; }
  QVariant data(const QModelIndex& index, int role) const override {
    // Requests for other roles are answered before the counter moves, so asked counts formatted
    // texts alone.
    if (role != Qt::DisplayRole) return {};
    ++asked;
    return QString("row %1").arg(index.row() + 1);
  }
  void Grow(int more) {
    // Qt takes the first and last new row inclusively: 100 rows grown by 50 announce rows 100 to
    // 149. n_ must change between the two calls, or rowCount would contradict the signals.
    beginInsertRows({}, n_, n_ + more - 1);
    n_ += more;
    endInsertRows();
  }
  mutable int asked = 0;

 private:
  int n_;
};

TEST(SummaryListViewTest, TenMillionRowsOpenWithOnlyTheVisibleRowsFormatted) {
  CountingModel model(10'000'000);
  SummaryListView view;
  view.setModel(&model);
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // repaint paints before it returns, so asked is complete when it is checked below.
  view.viewport()->repaint();
  EXPECT_GT(model.asked, 0);
  EXPECT_LT(model.asked, 200);
  // The scroll bar counts rows, not pixels. Its maximum is the top row that puts the last row at
  // the bottom of the view.
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 10'000'000 - view.VisibleRows());

  // Jumping to the last row shows it at the bottom, still formatting little.
  model.asked = 0;
  const QModelIndex last = model.index(9'999'999);
  view.setCurrentIndex(last);
  view.scrollTo(last);
  view.viewport()->repaint();
  EXPECT_LT(model.asked, 200);
  const QRect r = view.visualRect(last);
  EXPECT_TRUE(view.viewport()->rect().contains(r.topLeft()));
  EXPECT_EQ(view.indexAt(r.center()), last);
  EXPECT_EQ(view.FirstVisibleRow(), 10'000'000 - view.VisibleRows());
}

TEST(SummaryListViewTest, ClicksKeysAndAppends) {
  CountingModel model(100);
  SummaryListView view;
  view.setModel(&model);
  // Ten full rows, the frame on both sides and 20 spare pixels: far fewer than the 100 rows of the
  // model, so End has to scroll.
  view.resize(300, 10 * view.RowHeight() + 2 * view.frameWidth() + 20);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  const QModelIndex third = model.index(2);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(third).center());
  EXPECT_EQ(view.currentIndex(), third);
  EXPECT_TRUE(view.selectionModel()->isSelected(third));

  QSignalSpy doubleClicked(&view, &QAbstractItemView::doubleClicked);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(third).center());
  ASSERT_EQ(doubleClicked.count(), 1);
  EXPECT_EQ(doubleClicked[0][0].toModelIndex(), third);

  QTest::keyClick(&view, Qt::Key_End);
  EXPECT_EQ(view.currentIndex().row(), 99);
  EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(view.currentIndex()).center()));
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_EQ(view.currentIndex().row(), 98);
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_EQ(view.currentIndex().row(), 0);
  EXPECT_EQ(view.FirstVisibleRow(), 0);

  // Typing does not search (that would format every row).
  model.asked = 0;
  QTest::keyClicks(&view, "r");
  EXPECT_LT(model.asked, 200);

  const int before = view.verticalScrollBar()->maximum();
  model.Grow(50);
  // Each appended row adds one scroll step, because the number of visible rows has not changed and
  // the list was already longer than the view.
  EXPECT_EQ(view.verticalScrollBar()->maximum(), before + 50);
}

}  // namespace
}  // namespace taviron
