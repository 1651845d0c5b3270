// The sensor trend window: the sensor list, zoom and pan by mouse and keys,
// following real-time collection and a new load.
#include <gtest/gtest.h>

#include <QSettings>

#include <cmath>
#include <memory>

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QWheelEvent>

#include "app/viewers/trend_plot_widget.h"
#include "app/viewers/trend_window.h"
#include "core/display/number_format.h"
#include "core/display/user_dialogs.h"
#include "support/housekeeping_fake_host.h"
#include "support/housekeeping_fixture.h"
#include "support/session_helpers.h"
#include "support/trend_fixture.h"

namespace taviron {
namespace {

class TrendWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = hktest::MakeState();
    path = hktest::TempPath("trend.dat");
    QSettings().remove("Trend/tickedSensors");  // each test starts with none ticked
  }
  void Load(int packets, std::int64_t start = 1000, std::int64_t step = 10) {
    trendtest::WriteHousekeepingFile(path, trendtest::Times(start, step, packets));
    hktest::LoadInto(state, path, FileFormat::CSS);
  }
  TrendWindow* Open() {
    window = std::make_unique<TrendWindow>(context);
    window->resize(900, 500);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window.get();
  }
  bool PlotHas(const std::string& text) const {
    return window->Plot()->List().FindText(text) != nullptr;
  }
  // Pixel x of the plot area at lander time t.
  double PixelOf(double t) const {
    const TrendPlotLayout& l = window->Layout();
    return l.PlotLeft() +
           (t - window->PlotT0()) / (window->PlotT1() - window->PlotT0()) * l.PlotWidth();
  }
  void Wheel(QPointF pos, int angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* plot = window->Plot();
    QWheelEvent e(pos, plot->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &e);
  }

  Session state;
  ScriptedDialogs dialogs;
  hktest::FakeHost host;
  EgseContext context{state, dialogs, host};
  std::unique_ptr<TrendWindow> window;
  std::string path;
};

TEST_F(TrendWindowTest, ListsTheSensorLabelsUncheckedWithANote) {
  Load(30);
  TrendWindow* w = Open();
  EXPECT_EQ(w->windowTitle(), "Sensor Trend");
  EXPECT_EQ(w->Id(), TrendWindow::kId);
  ASSERT_EQ(w->SensorList()->count(), 36);
  EXPECT_EQ(w->SensorList()->item(0)->text(), "S1");
  EXPECT_EQ(w->SensorList()->item(35)->text(), "S36");
  for (int row = 0; row < 36; ++row) {
    EXPECT_EQ(w->SensorList()->item(row)->checkState(), Qt::Unchecked);
  }
  EXPECT_TRUE(PlotHas(kTrendNoSensors));
  EXPECT_TRUE(PlotHas(kTrendTimeCaption));
  EXPECT_TRUE(w->StatusLabel()->text().startsWith("30 housekeeping packets"));
  EXPECT_EQ(w->PlotT0(), 1000);
  EXPECT_EQ(w->PlotT1(), 1290);
}

TEST_F(TrendWindowTest, TickingASensorPlotsItAndClearingRemovesIt) {
  Load(30);
  TrendWindow* w = Open();
  QListWidgetItem* item = w->SensorList()->item(29);  // S30
  item->setCheckState(Qt::Checked);
  ASSERT_TRUE(w->Series().Contains(30));
  EXPECT_FALSE(PlotHas(kTrendNoSensors));
  EXPECT_TRUE(PlotHas("S30  "));
  EXPECT_TRUE(PlotHas("uA"));
  EXPECT_EQ(w->Series().Find(30)->points.size(), 30u);
  w->SetSensorChecked(1, true);
  EXPECT_TRUE(PlotHas("S1  "));
  item->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(w->Series().Contains(30));
  EXPECT_FALSE(PlotHas("S30  "));
  EXPECT_TRUE(PlotHas("S1  "));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TrendWindowTest, TheTickedSensorsAreRememberedAndTheirNamesFit) {
  Load(30);
  TrendWindow* w = Open();
  w->SetSensorChecked(30, true);
  w->SetSensorChecked(2, true);
  w->SetSensorChecked(30, false);
  window.reset();
  w = Open();
  EXPECT_TRUE(w->Series().Contains(2));
  EXPECT_FALSE(w->Series().Contains(30));
  EXPECT_EQ(w->SensorList()->item(1)->checkState(), Qt::Checked);
  EXPECT_TRUE(PlotHas("S2  "));
  // Every name fits beside its check box.
  const QFontMetrics metrics(w->SensorList()->font());
  for (int row = 0; row < w->SensorList()->count(); ++row) {
    EXPECT_LT(metrics.horizontalAdvance(w->SensorList()->item(row)->text()),
              w->SensorList()->viewport()->width() - metrics.height());
  }
}

TEST_F(TrendWindowTest, TheReadOutGivesTheTimeAndEachValueUnderThePointer) {
  Load(30);  // lander times 1000, 1010, ... 1290
  TrendWindow* w = Open();
  w->SetSensorChecked(30, true);
  w->SetSensorChecked(1, true);
  const TrendPlotLayout& layout = w->Layout();
  auto at = [&](double time) {
    return QPointF(
        layout.PlotLeft() + (time - w->PlotT0()) / (w->PlotT1() - w->PlotT0()) * layout.PlotWidth(),
        layout.PlotTop() + layout.PlotHeight() / 2);
  };
  const auto value = [&](int sensor, size_t k) {
    return FormatFixed(w->Series().Find(sensor)->points[k].value, 2);
  };
  // Between two readings: the one at or before the pointer.
  w->ShowReadout(at(1055.5));
  EXPECT_EQ(w->ReadoutLabel()->text().toStdString(),
            "1055 s   S30 " + value(30, 5) + " uA   S1 " + value(1, 5) +
                (w->Series().Find(1)->units.empty() ? "" : " " + w->Series().Find(1)->units));
  w->ShowReadout(at(1290));
  EXPECT_TRUE(w->ReadoutLabel()->text().startsWith("1290 s   S30 " +
                                                   QString::fromStdString(value(30, 29))));
  // Outside the plot: nothing.
  w->ShowReadout(QPointF(layout.PlotLeft() - 5, layout.PlotTop() + 5));
  EXPECT_TRUE(w->ReadoutLabel()->text().isEmpty());

  // A click opens the housekeeping window at the entry at or before the time.
  EXPECT_TRUE(w->OpenEntryAt(at(1055.5)));
  EXPECT_EQ(state.HousekeepingIndex(), 6);  // the packet at 1050
  QTest::mouseClick(w->Plot(), Qt::LeftButton, Qt::NoModifier, at(1205).toPoint());
  EXPECT_EQ(state.HousekeepingIndex(), 21);
  EXPECT_FALSE(w->OpenEntryAt(QPointF(layout.PlotLeft() - 5, layout.PlotTop() + 5)));
  EXPECT_EQ(state.HousekeepingIndex(), 21);
}

TEST_F(TrendWindowTest, TheWheelZoomsAtTheCursor) {
  Load(101, 0, 10);  // 0..1000 s
  TrendWindow* w = Open();
  w->SetSensorChecked(2, true);
  const double x = PixelOf(250);
  const double y = w->Layout().PlotTop() + 20;
  Wheel(QPointF(x, y), 120);
  EXPECT_NEAR(w->PlotT1() - w->PlotT0(), 1000 / 1.25, 1e-6);
  EXPECT_NEAR(PixelOf(250), x, 1e-6);  // the time under the cursor stays
  Wheel(QPointF(x, y), -240);
  EXPECT_NEAR(w->PlotT1() - w->PlotT0(), 1000, 1e-6);
  EXPECT_TRUE(w->Viewport().AutoValues());

  // With Ctrl the wheel zooms the values about the cursor's value.
  const double v0 = w->PlotV0(), v1 = w->PlotV1();
  const double yMid = w->Layout().PlotTop() + w->Layout().PlotHeight() / 2.0;
  Wheel(QPointF(x, yMid), 120, Qt::ControlModifier);
  EXPECT_FALSE(w->Viewport().AutoValues());
  EXPECT_NEAR(w->PlotV1() - w->PlotV0(), (v1 - v0) / 1.25, 1e-9);
  EXPECT_NEAR((w->PlotV0() + w->PlotV1()) / 2, (v0 + v1) / 2, 1e-9);
}

TEST_F(TrendWindowTest, KeysZoomPanAndHomeShowsTheWholeFile) {
  Load(101, 0, 10);
  TrendWindow* w = Open();
  w->SetSensorChecked(2, true);
  QWidget* plot = w->Plot();
  QTest::keyClick(plot, Qt::Key_Plus);
  EXPECT_NEAR(w->PlotT0(), 500 - 1000 / 3.0, 1e-6);
  EXPECT_NEAR(w->PlotT1(), 500 + 1000 / 3.0, 1e-6);
  const double span = w->PlotT1() - w->PlotT0();
  QTest::keyClick(plot, Qt::Key_Right);
  EXPECT_NEAR(w->PlotT0(), 500 - 1000 / 3.0 + span * 0.1, 1e-6);
  QTest::keyClick(plot, Qt::Key_Left);
  QTest::keyClick(plot, Qt::Key_Left);
  EXPECT_NEAR(w->PlotT0(), 500 - 1000 / 3.0 - span * 0.1, 1e-6);
  QTest::keyClick(plot, Qt::Key_Minus);
  EXPECT_NEAR(w->PlotT1() - w->PlotT0(), 1000, 1e-6);

  QTest::keyClick(plot, Qt::Key_Plus);
  QTest::keyClick(plot, Qt::Key_Up);  // the values are fixed and move up
  EXPECT_FALSE(w->Viewport().AutoValues());
  QTest::keyClick(plot, Qt::Key_Home);
  EXPECT_EQ(w->PlotT0(), 0);
  EXPECT_EQ(w->PlotT1(), 1000);
  EXPECT_TRUE(w->Viewport().AutoValues());
}

TEST_F(TrendWindowTest, DraggingPansTheTime) {
  Load(101, 0, 10);
  TrendWindow* w = Open();
  w->SetSensorChecked(2, true);
  QWidget* plot = w->Plot();
  QTest::keyClick(plot, Qt::Key_Plus);
  QTest::keyClick(plot, Qt::Key_Plus);
  const double t0 = w->PlotT0();
  const double tpp = (w->PlotT1() - w->PlotT0()) / w->Layout().PlotWidth();
  const QPoint start(300, 200);
  QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(plot, start + QPoint(40, 0));
  QTest::mouseMove(plot, start + QPoint(100, 30));
  QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, start + QPoint(100, 30));
  // Dragged right by 100 pixels: the view moved 100 pixels' worth earlier.
  EXPECT_NEAR(w->PlotT0(), t0 - 100 * tpp, 1e-6);
  EXPECT_TRUE(w->Viewport().AutoValues());
  // Moving without the button does nothing.
  QTest::mouseMove(plot, start);
  EXPECT_NEAR(w->PlotT0(), t0 - 100 * tpp, 1e-6);
}

TEST_F(TrendWindowTest, RealTimeAppendsAndFollowsTheEnd) {
  Load(20, 1000, 10);  // 1000..1190
  TrendWindow* w = Open();
  w->SetSensorChecked(5, true);
  host.timer = true;
  // Zoom in on the end.
  w->ZoomAtPixel(QPointF(PixelOf(1190), 50), 2, false);
  EXPECT_EQ(w->PlotT1(), 1190);
  const double span = w->PlotT1() - w->PlotT0();

  trendtest::WriteHousekeepingFile(path, trendtest::Times(1200, 10, 5), trendtest::VaryingByte,
                                   true, 20);
  w->SessionChanged(PollOnce(state, 5));
  EXPECT_EQ(w->Series().ConvertedEntries(), 25);
  EXPECT_EQ(w->Series().Find(5)->points.size(), 25u);
  EXPECT_EQ(w->PlotT1(), 1240);
  EXPECT_NEAR(w->PlotT1() - w->PlotT0(), span, 1e-9);
  EXPECT_TRUE(w->StatusLabel()->text().startsWith("25 housekeeping packets"));
  EXPECT_TRUE(w->StatusLabel()->text().contains("following the end"));

  // A view of the start stays where it is.
  w->PanPixels(QPointF(1e6, 0));
  const double t0 = w->PlotT0(), t1 = w->PlotT1();
  EXPECT_EQ(t0, 1000);
  trendtest::WriteHousekeepingFile(path, trendtest::Times(1250, 10, 2), trendtest::VaryingByte,
                                   true, 25);
  w->SessionChanged(PollOnce(state, 2));
  EXPECT_EQ(w->Series().ConvertedEntries(), 27);
  EXPECT_EQ(w->PlotT0(), t0);
  EXPECT_EQ(w->PlotT1(), t1);
}

TEST_F(TrendWindowTest, AWholeFileViewKeepsShowingTheWholeFile) {
  Load(10, 0, 10);
  TrendWindow* w = Open();
  trendtest::WriteHousekeepingFile(path, trendtest::Times(100, 10, 3), trendtest::VaryingByte, true,
                                   10);
  w->SessionChanged(PollOnce(state, 3));
  EXPECT_EQ(w->PlotT0(), 0);
  EXPECT_EQ(w->PlotT1(), 120);
}

TEST_F(TrendWindowTest, AnotherLoadedFileIsConvertedAgain) {
  Load(10, 0, 10);
  TrendWindow* w = Open();
  w->SetSensorChecked(3, true);
  w->ZoomAtPixel(QPointF(PixelOf(20), 50), 4, false);
  const std::string other = hktest::TempPath("other.dat");
  trendtest::WriteHousekeepingFile(other, trendtest::Times(50000, 1, 4));
  w->SessionChanged(hktest::LoadInto(state, other, FileFormat::CSS));
  EXPECT_EQ(w->Series().ConvertedEntries(), 4);
  EXPECT_TRUE(w->Series().Contains(3));
  EXPECT_EQ(w->Series().Find(3)->points.front().time, 50000);
  EXPECT_EQ(w->PlotT0(), 50000);
  EXPECT_EQ(w->PlotT1(), 50003);
  EXPECT_EQ(w->SensorList()->item(2)->checkState(), Qt::Checked);
}

TEST_F(TrendWindowTest, AnEmptyStoreShowsTheNoDataNote) {
  TrendWindow* w = Open();
  EXPECT_TRUE(PlotHas(kTrendNoData));
  EXPECT_TRUE(w->StatusLabel()->text().startsWith("0 housekeeping packets"));
  // Zoom and pan without data change nothing and do not fail.
  QTest::keyClick(w->Plot(), Qt::Key_Plus);
  QTest::keyClick(w->Plot(), Qt::Key_Left);
  Wheel(QPointF(100, 100), 120);
  EXPECT_FALSE(w->Viewport().HasData());
}

TEST_F(TrendWindowTest, ThePlotIsRebuiltForTheNewSize) {
  Load(10);
  TrendWindow* w = Open();
  w->SetSensorChecked(1, true);
  const int before = w->Layout().PlotWidth();
  w->resize(1300, 700);
  QApplication::processEvents();
  EXPECT_EQ(w->Layout().width, w->Plot()->width());
  EXPECT_GT(w->Layout().PlotWidth(), before);
  const UserScale& s = *w->Plot()->List().Scale();
  // The plot area keeps the visible range across the new width.
  const double tpp = (w->PlotT1() - w->PlotT0()) / w->Layout().PlotWidth();
  EXPECT_NEAR(s.right - s.left, tpp * w->Plot()->width(), 1e-6);
}

}  // namespace
}  // namespace taviron
