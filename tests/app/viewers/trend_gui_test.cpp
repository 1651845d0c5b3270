// The sensor trend window: the sensor list, zoom and pan by mouse and keys,
// following real-time collection and a new load.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QSettings>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include "app/archive/archive_setting.h"
#include "app/viewers/trend_plot_widget.h"
#include "app/viewers/trend_window.h"
#include "core/archive/archive_facts.h"
#include "core/display/number_format.h"
#include "core/display/user_dialogs.h"
#include "support/housekeeping_fake_host.h"
#include "support/housekeeping_fixture.h"
#include "support/sample_workstation.h"
#include "support/session_helpers.h"
#include "support/trend_fixture.h"

namespace taviron {
namespace {

// Fixture for tests that drive a TrendWindow on a small housekeeping file written on the spot.
// Load writes and loads the file, and Open then builds and shows the window. The plotted range is
// read back through PlotT0 and PlotT1 in lander time, while mouse input is in pixels, so PixelOf
// converts between them. Later data must be handed over with SessionChanged.
class TrendWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = hktest::MakeState();
    path = hktest::TempPath("trend.dat");
    // The ticks are saved in QSettings, which outlives the window and the test. Left in place,
    // they would make the result depend on the order of the tests.
    QSettings().remove("Trend/tickedSensors");  // each test starts with none ticked
  }
  // Packet i, from 0, has lander time start + i * step: Load(30) covers 1000 to 1290. Call it
  // before Open, as it does not notify an open window.
  void Load(int packets, std::int64_t start = 1000, std::int64_t step = 10) {
    trendtest::WriteHousekeepingFile(path, trendtest::Times(start, step, packets));
    hktest::LoadInto(state, path, FileFormat::CSS);
  }
  // The fixture owns the window. The returned pointer is valid until the next Open or a reset.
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
    // Linear from the visible time range to the plot area: with 0 to 1000 in view, time 250 lies a
    // quarter of the width from the left edge. Layout and range are read on each call, so the
    // result follows a zoom or resize.
    const TrendPlotLayout& l = window->Layout();
    return l.PlotLeft() +
           (t - window->PlotT0()) / (window->PlotT1() - window->PlotT0()) * l.PlotWidth();
  }
  void Wheel(QPointF pos, int angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* plot = window->Plot();
    // The pixel delta is left empty and the vertical angle carries the movement, where 120 is one
    // notch of a common wheel. sendEvent delivers at once, so callers can check the range on the
    // next line.
    QWheelEvent e(pos, plot->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &e);
  }

  Session state;
  ScriptedDialogs dialogs;
  hktest::FakeHost host;
  // Built from the three members above, so it has to be declared after them. The window comes
  // later still and is therefore destroyed before the session, dialogs and host it works with.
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
  // Ticking the item itself takes the route of a user's click. SetSensorChecked below takes the
  // sensor number instead, one more than the row.
  item->setCheckState(Qt::Checked);
  ASSERT_TRUE(w->Series().Contains(30));
  EXPECT_FALSE(PlotHas(kTrendNoSensors));
  EXPECT_TRUE(PlotHas("S30  "));
  EXPECT_TRUE(PlotHas("uA"));
  // One point for each of the 30 packets.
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
  // The first window must be gone before the next is built. The new one can then know the ticks
  // from the saved settings alone, including that sensor 30 was cleared again.
  window.reset();
  w = Open();
  EXPECT_TRUE(w->Series().Contains(2));
  EXPECT_FALSE(w->Series().Contains(30));
  EXPECT_EQ(w->SensorList()->item(1)->checkState(), Qt::Checked);
  EXPECT_TRUE(PlotHas("S2  "));
  // Every name fits beside its check box.
  const QFontMetrics metrics(w->SensorList()->font());
  for (int row = 0; row < w->SensorList()->count(); ++row) {
    // The height of the font is set aside as room for the check box, so the text has to fit in
    // what is left of the viewport.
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
  // One notch divides the range by 1.25. About time 250 the view 0 to 1000 becomes 50 to 850,
  // which keeps 250 a quarter of the way across.
  Wheel(QPointF(x, y), 120);
  EXPECT_NEAR(w->PlotT1() - w->PlotT0(), 1000 / 1.25, 1e-6);
  EXPECT_NEAR(PixelOf(250), x, 1e-6);  // the time under the cursor stays
  // Two notches back would give 800 * 1.25 * 1.25 = 1250 seconds, more than the file has, so the
  // range stops at the full 1000.
  Wheel(QPointF(x, y), -240);
  EXPECT_NEAR(w->PlotT1() - w->PlotT0(), 1000, 1e-6);
  EXPECT_TRUE(w->Viewport().AutoValues());

  // With Ctrl the wheel zooms the values about the cursor's value.
  const double v0 = w->PlotV0(), v1 = w->PlotV1();
  // Halfway down the plot the cursor's value is the middle of the range, so the zoom must leave
  // that middle unchanged.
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
  // Plus zooms by 1.5 about the middle: 1000 / 1.5 is 666.7 seconds, from 166.7 to 833.3.
  EXPECT_NEAR(w->PlotT0(), 500 - 1000 / 3.0, 1e-6);
  EXPECT_NEAR(w->PlotT1(), 500 + 1000 / 3.0, 1e-6);
  const double span = w->PlotT1() - w->PlotT0();
  QTest::keyClick(plot, Qt::Key_Right);
  // An arrow key moves the view by a tenth of the visible span, here 66.7 seconds.
  EXPECT_NEAR(w->PlotT0(), 500 - 1000 / 3.0 + span * 0.1, 1e-6);
  QTest::keyClick(plot, Qt::Key_Left);
  QTest::keyClick(plot, Qt::Key_Left);
  // Two steps left undo the one to the right and go one further, to 100, still inside the file, so
  // no limit interferes.
  EXPECT_NEAR(w->PlotT0(), 500 - 1000 / 3.0 - span * 0.1, 1e-6);
  QTest::keyClick(plot, Qt::Key_Minus);
  EXPECT_NEAR(w->PlotT1() - w->PlotT0(), 1000, 1e-6);

  QTest::keyClick(plot, Qt::Key_Plus);
  QTest::keyClick(plot, Qt::Key_Up);  // the values are fixed and move up
  EXPECT_FALSE(w->Viewport().AutoValues());
  QTest::keyClick(plot, Qt::Key_Home);
  // Exact comparison: Home restores the file's own limits, with no rounding left over from the
  // zooms.
  EXPECT_EQ(w->PlotT0(), 0);
  EXPECT_EQ(w->PlotT1(), 1000);
  EXPECT_TRUE(w->Viewport().AutoValues());
}

TEST_F(TrendWindowTest, DraggingPansTheTime) {
  Load(101, 0, 10);
  TrendWindow* w = Open();
  w->SetSensorChecked(2, true);
  QWidget* plot = w->Plot();
  // Zooming in first leaves data on both sides. With the whole file in view there would be nowhere
  // to pan.
  QTest::keyClick(plot, Qt::Key_Plus);
  QTest::keyClick(plot, Qt::Key_Plus);
  const double t0 = w->PlotT0();
  // Seconds per pixel, taken before the drag. Panning keeps the span, so it stays valid
  // throughout.
  const double tpp = (w->PlotT1() - w->PlotT0()) / w->Layout().PlotWidth();
  const QPoint start(300, 200);
  QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(plot, start + QPoint(40, 0));
  // The second move is 100 pixels from the press, not from the first move. Adding up offsets from
  // the press would give 140. The 30 pixels downwards must not fix the value range.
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

  // Five more packets at 1200 to 1240 for the same file. The last argument, 20 here and 25 below,
  // equals the number of packets the file already holds.
  trendtest::WriteHousekeepingFile(path, trendtest::Times(1200, 10, 5), trendtest::VaryingByte,
                                   true, 20);
  w->SessionChanged(PollOnce(state, 5));
  EXPECT_EQ(w->Series().ConvertedEntries(), 25);
  EXPECT_EQ(w->Series().Find(5)->points.size(), 25u);
  // The view touched the end of the data, so it moves to the new end and keeps its span.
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
  // The data ended at 90 and now ends at 120. A view of the whole file grows with it instead of
  // sliding at a fixed span, so the start stays at 0.
  EXPECT_EQ(w->PlotT1(), 120);
}

TEST_F(TrendWindowTest, AnotherLoadedFileIsConvertedAgain) {
  Load(10, 0, 10);
  TrendWindow* w = Open();
  w->SetSensorChecked(3, true);
  // The zoom is there to be lost: the times of the next file lie far outside this view, so the
  // window has to show the whole new range.
  w->ZoomAtPixel(QPointF(PixelOf(20), 50), 4, false);
  const std::string other = hktest::TempPath("other.dat");
  trendtest::WriteHousekeepingFile(other, trendtest::Times(50000, 1, 4));
  w->SessionChanged(hktest::LoadInto(state, other, FileFormat::CSS));
  // Four, not 14: the readings of the first file are dropped, while the tick on sensor 3 stays and
  // is applied to the new data.
  EXPECT_EQ(w->Series().ConvertedEntries(), 4);
  EXPECT_TRUE(w->Series().Contains(3));
  EXPECT_EQ(w->Series().Find(3)->points.front().time, 50000);
  EXPECT_EQ(w->PlotT0(), 50000);
  EXPECT_EQ(w->PlotT1(), 50003);
  EXPECT_EQ(w->SensorList()->item(2)->checkState(), Qt::Checked);
}

TEST_F(TrendWindowTest, AnEmptyStoreShowsTheNoDataNote) {
  // No file is loaded, so the window opens on the empty store from SetUp.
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
  // Lets the layout pass its new size down to the plot before the sizes are read.
  QApplication::processEvents();
  EXPECT_EQ(w->Layout().width, w->Plot()->width());
  EXPECT_GT(w->Layout().PlotWidth(), before);
  const UserScale& s = *w->Plot()->List().Scale();
  // The plot area keeps the visible range across the new width.
  const double tpp = (w->PlotT1() - w->PlotT0()) / w->Layout().PlotWidth();
  // The scale spans the whole widget including the margins around the plot area, so seconds per
  // pixel is multiplied by the widget's width, not by PlotWidth.
  EXPECT_NEAR(s.right - s.left, tpp * w->Plot()->width(), 1e-6);
}

// The overlay: another recording read from a file chosen in the dialog,
// drawn over the loaded one.
class TrendOverlayWindowTest : public TrendWindowTest {
 protected:
  // A second recording, its first housekeeping packet at `start`.
  std::string WriteOverlay(std::int64_t start, int packets = 20) {
    const std::string other = hktest::TempPath("overlay.dat");
    trendtest::WriteHousekeepingFile(other, trendtest::Times(start, 10, packets));
    return other;
  }
  bool ChooseOverlay(const std::string& file) {
    dialogs.openFiles.push_back(file);
    dialogs.loadChoices.push_back(LoadChoice{FileFormat::CSS, state.ByteReverse()});
    return window->ChooseOverlay();
  }
  std::vector<DisplayItem> OverlayTrace(int colour) const {
    std::vector<DisplayItem> lines;
    for (const DisplayItem& i : window->Plot()->List().Items()) {
      if (i.type == DisplayItem::Type::Line && i.color == TrendOverlayColour(colour) &&
          i.x <= window->PlotT1()) {
        lines.push_back(i);
      }
    }
    return lines;
  }
};

TEST_F(TrendOverlayWindowTest, AnOverlayFromAFileIsAlignedAndDrawnBesideTheLoadedFile) {
  Load(30);  // 1000 .. 1290
  TrendWindow* w = Open();
  w->SetSensorChecked(30, true);
  const std::string other = WriteOverlay(5000);
  ASSERT_TRUE(ChooseOverlay(other));
  // The dialog offered the format the file's content suggests.
  ASSERT_EQ(dialogs.loadSuggestions.size(), 1u);
  EXPECT_EQ(dialogs.loadSuggestions[0].format, FileFormat::CSS);

  ASSERT_NE(w->Overlay(), nullptr);
  // No short test in either: the first entries are put together.
  EXPECT_EQ(w->Overlay()->Offset().seconds, 1000 - 5000);
  EXPECT_EQ(w->Overlay()->Offset().by, TrendAlignment::FirstEntries);
  EXPECT_EQ(w->OffsetBox()->text(), "-4000");
  EXPECT_TRUE(w->OverlayLabel()->text().startsWith("overlay.dat (CSS): first entries aligned"));
  // The loaded file stays the session's.
  EXPECT_EQ(state.DataFileName(), path);
  EXPECT_EQ(state.Counts().HousekeepingCount, 30);

  // Dashed, lighter, over the same times as the loaded file.
  const int colour = w->Series().Find(30)->colour;
  const std::vector<DisplayItem> trace = OverlayTrace(colour);
  ASSERT_FALSE(trace.empty());
  for (const DisplayItem& l : trace) {
    EXPECT_GE(std::min(l.x, l.x2), 1000 - 2);
    EXPECT_LE(std::max(l.x, l.x2), 1190 + 2);
  }
  EXPECT_TRUE(PlotHas("Overlay: overlay.dat"));
  EXPECT_TRUE(PlotHas("offset -4000 s"));

  // The read-out gives both values at the time under the pointer.
  const TrendPlotLayout& layout = w->Layout();
  const QPointF at(
      layout.PlotLeft() + (1055.5 - w->PlotT0()) / (w->PlotT1() - w->PlotT0()) * layout.PlotWidth(),
      layout.PlotTop() + 5);
  w->ShowReadout(at);
  const std::string main = FormatFixed(w->Series().Find(30)->points[5].value, 2);
  const std::string over = FormatFixed(w->Overlay()->Series().Find(30)->points[5].value, 2);
  EXPECT_EQ(w->ReadoutLabel()->text().toStdString(),
            "1055 s   S30 " + main + " uA   Overlay:   S30 " + over + " uA");

  // A sensor ticked later is overlaid too.
  w->SetSensorChecked(1, true);
  EXPECT_TRUE(w->Overlay()->Series().Contains(1));
  w->SetSensorChecked(30, false);
  EXPECT_FALSE(w->Overlay()->Series().Contains(30));
  EXPECT_TRUE(OverlayTrace(colour).empty());
}

TEST_F(TrendOverlayWindowTest, TheOffsetIsWrittenInTheBoxAndAlignCanPutItBack) {
  Load(30);
  TrendWindow* w = Open();
  w->SetSensorChecked(30, true);
  ASSERT_TRUE(ChooseOverlay(WriteOverlay(5000)));

  const struct {
    const char* text;
    std::int64_t seconds;
    const char* shown;
  } cases[] = {
      {"-3900", -3900, "-3900"},
      {"  +120 s", 120, "+120"},
      {"-0 01:05:00", -3900, "-3900"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(w->SetOverlayOffsetText(c.text)) << c.text;
    EXPECT_EQ(w->Overlay()->Offset().seconds, c.seconds);
    EXPECT_EQ(w->Overlay()->Offset().by, TrendAlignment::User);
    EXPECT_EQ(w->OffsetBox()->text().toStdString(), c.shown);
  }
  // The view of both goes on showing both: the overlay now ends at 1290.
  EXPECT_LE(w->PlotT0(), 1000);
  EXPECT_GE(w->PlotT1(), 1290);
  EXPECT_TRUE(w->SetOverlayOffsetText("+1000"));
  EXPECT_GE(w->PlotT1(), 5000 + 1000 + 190);
  EXPECT_TRUE(w->SetOverlayOffsetText("-3900"));

  // A text that is no offset is refused and the offset stays.
  EXPECT_FALSE(w->SetOverlayOffsetText("soon"));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("\"soon\" is not an offset"), std::string::npos);
  EXPECT_EQ(w->Overlay()->Offset().seconds, -3900);
  EXPECT_EQ(w->OffsetBox()->text(), "-3900");

  // Typed into the box and left: the offset follows.
  w->OffsetBox()->setText("+50");
  w->OffsetBox()->setModified(true);
  emit w->OffsetBox()->editingFinished();
  EXPECT_EQ(w->Overlay()->Offset().seconds, 50);

  w->AlignOverlay();
  EXPECT_EQ(w->Overlay()->Offset().seconds, -4000);
  EXPECT_EQ(w->Overlay()->Offset().by, TrendAlignment::FirstEntries);

  // Lander times as d hh:mm:ss: the box and the legend follow.
  w->SessionChanged(state.SetTimeFormat(LanderTimeFormat::DayClock));
  EXPECT_EQ(w->OffsetBox()->text(), "-0 01:06:40");
  EXPECT_TRUE(PlotHas("offset -0 01:06:40"));
}

TEST_F(TrendOverlayWindowTest, ACancelOrAFaultKeepsWhatWasShown) {
  Load(30);
  TrendWindow* w = Open();
  w->SetSensorChecked(30, true);
  // Cancelled in the file dialog, then in the format question.
  EXPECT_FALSE(w->ChooseOverlay());
  dialogs.openFiles.push_back(WriteOverlay(5000));
  dialogs.loadChoices.push_back(std::nullopt);
  EXPECT_FALSE(w->ChooseOverlay());
  EXPECT_EQ(w->Overlay(), nullptr);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(w->OffsetBox()->isEnabled());

  ASSERT_TRUE(ChooseOverlay(WriteOverlay(5000)));
  const TrendOverlay* shown = w->Overlay();
  // A file that cannot be read: a message, and the overlay shown stays.
  EXPECT_FALSE(ChooseOverlay(hktest::TempPath("missing.dat")));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("missing.dat"), std::string::npos) << dialogs.messages[0];
  EXPECT_EQ(w->Overlay(), shown);

  // Another file loaded: the overlay stays, aligned on the new file.
  trendtest::WriteHousekeepingFile(path, trendtest::Times(2000, 10, 10));
  w->SessionChanged(hktest::LoadInto(state, path, FileFormat::CSS));
  ASSERT_NE(w->Overlay(), nullptr);
  EXPECT_EQ(w->Overlay()->Offset().seconds, 2000 - 5000);

  w->RemoveOverlay();
  EXPECT_EQ(w->Overlay(), nullptr);
  EXPECT_FALSE(PlotHas("Overlay: overlay.dat"));
  EXPECT_EQ(w->OverlayLabel()->text(), "No overlay");
}

// The overlay from the campaign archive: a recording chosen from the
// archive's list in the scripted dialog.
class TrendArchiveOverlayTest : public TrendOverlayWindowTest {
 protected:
  void SetUp() override {
    TrendOverlayWindowTest::SetUp();
    archiveFile = hktest::TempPath("campaign.sqlite");
    std::filesystem::remove(archiveFile);
    ASSERT_EQ(SetArchiveUrlSetting("sqlite:" + archiveFile), "");
  }
  void TearDown() override { QSettings().remove("archive/url"); }
  // Archives `file` with the session's tables; its recording number.
  std::int64_t Archive(const std::string& file) {
    CampaignArchive::OpenResult opened = CampaignArchive::Open("sqlite:" + archiveFile);
    EXPECT_TRUE(opened.archive) << opened.error->message;
    const ArchiveAddOutcome r =
        opened.archive->Add({file, FileFormat::CSS, state.ByteReverse(), ConfigurationOf(state)});
    EXPECT_FALSE(r.Failed()) << r.error->message;
    return r.recordingId;
  }
  std::string archiveFile;
};

TEST_F(TrendArchiveOverlayTest, ARecordingChosenFromTheArchiveIsOverlaidAsItsFileWouldBe) {
  Load(30);  // 1000 .. 1290
  TrendWindow* w = Open();
  w->SetSensorChecked(30, true);
  // No archive yet: nothing to choose from.
  EXPECT_FALSE(w->ArchiveOverlayButton()->isEnabled());

  Archive(path);
  const std::string other = WriteOverlay(5000);
  const std::int64_t id = Archive(other);
  // The pointer comes to the window: it looks again.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(w, &enter);
  EXPECT_TRUE(w->ArchiveOverlayButton()->isEnabled());
  EXPECT_EQ(w->ArchiveOverlayButton()->text(), "Overlay from Archive...");

  // Cancelled in the list: nothing changes, nothing is said.
  EXPECT_FALSE(w->ChooseArchiveOverlay());
  EXPECT_EQ(w->Overlay(), nullptr);
  EXPECT_TRUE(dialogs.messages.empty());

  dialogs.itemChoices.push_back(1);
  ASSERT_TRUE(w->ChooseArchiveOverlay());
  // Every recording was offered, with its number and file name.
  ASSERT_EQ(dialogs.itemLists.size(), 2u);
  ASSERT_EQ(dialogs.itemLists[1].size(), 2u);
  EXPECT_NE(dialogs.itemLists[1][0].find("#1  trend.dat"), std::string::npos)
      << dialogs.itemLists[1][0];
  EXPECT_NE(dialogs.itemLists[1][1].find("#2  overlay.dat"), std::string::npos)
      << dialogs.itemLists[1][1];
  ASSERT_NE(w->Overlay(), nullptr);
  EXPECT_EQ(w->Overlay()->ArchiveRecording(), id);
  EXPECT_EQ(w->Overlay()->Offset().seconds, 1000 - 5000);
  EXPECT_EQ(w->Overlay()->Offset().by, TrendAlignment::FirstEntries);
  EXPECT_EQ(w->OffsetBox()->text(), "-4000");
  EXPECT_TRUE(
      w->OverlayLabel()->text().startsWith("overlay.dat (CSS, archive #2): first entries aligned"))
      << w->OverlayLabel()->text().toStdString();
  EXPECT_TRUE(PlotHas("Overlay: overlay.dat"));
  EXPECT_FALSE(OverlayTrace(w->Series().Find(30)->colour).empty());
  const std::vector<TrendPoint> archived = w->Overlay()->Series().Find(30)->points;

  // The same as the overlay of the file.
  ASSERT_TRUE(ChooseOverlay(other));
  const std::vector<TrendPoint>& file = w->Overlay()->Series().Find(30)->points;
  ASSERT_EQ(archived.size(), file.size());
  for (size_t i = 0; i < file.size(); ++i) {
    EXPECT_EQ(archived[i].time, file[i].time);
    EXPECT_EQ(archived[i].value, file[i].value);
  }
}

TEST_F(TrendArchiveOverlayTest, AnArchiveThatCannotGiveARecordingSaysWhy) {
  Load(30);
  TrendWindow* w = Open();
  // An archive without recordings, then a file that is no archive.
  CampaignArchive::Open("sqlite:" + archiveFile);
  EXPECT_FALSE(w->ChooseArchiveOverlay());
  std::ofstream(archiveFile, std::ios::trunc) << "no database";
  EXPECT_FALSE(w->ChooseArchiveOverlay());
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_NE(dialogs.messages[0].find("holds no recording"), std::string::npos)
      << dialogs.messages[0];
  EXPECT_NE(dialogs.messages[1].find("The archive cannot be read"), std::string::npos)
      << dialogs.messages[1];
  EXPECT_TRUE(dialogs.itemLists.empty());
  EXPECT_EQ(w->Overlay(), nullptr);
}

TEST_F(TrendWindowTest, LanderTimesAsDayClockOnTheAxisTheReadOutAndTheStatusLine) {
  Load(30, 18398110, 60);  // 212 22:35:10, one packet a minute
  TrendWindow* w = Open();
  w->SetSensorChecked(30, true);
  EXPECT_TRUE(PlotHas(kTrendTimeCaption));
  w->SessionChanged(state.SetTimeFormat(LanderTimeFormat::DayClock));
  EXPECT_TRUE(PlotHas(kTrendDayClockCaption));
  EXPECT_FALSE(PlotHas("18398400"));
  // Ticks on whole steps of the clock: 212 22:40:00 is one of them.
  EXPECT_TRUE(PlotHas("212 22:40:00"));
  EXPECT_TRUE(w->StatusLabel()->text().contains("Lander time 212 22:35:10 to 212 23:04:10"))
      << w->StatusLabel()->text().toStdString();
  const TrendPlotLayout& layout = w->Layout();
  w->ShowReadout(QPointF(PixelOf(18398175.5), layout.PlotTop() + 5));
  EXPECT_TRUE(w->ReadoutLabel()->text().startsWith("212 22:36:15   S30 "))
      << w->ReadoutLabel()->text().toStdString();
}

TEST_F(TrendWindowTest, TheStatusAndReadOutLinesWrapRatherThanBeingCut) {
  Load(30);
  TrendWindow* w = Open();
  EXPECT_TRUE(w->StatusLabel()->wordWrap());
  EXPECT_TRUE(w->ReadoutLabel()->wordWrap());
  for (int s = 1; s <= 36; ++s) w->SetSensorChecked(s, true);
  const TrendPlotLayout& layout = w->Layout();
  w->ShowReadout(QPointF(layout.PlotLeft() + 5, layout.PlotTop() + 5));
  QApplication::processEvents();
  // Every line of the read-out fits the label: it took more lines instead.
  const QFontMetrics fm(w->ReadoutLabel()->font());
  EXPECT_GT(w->ReadoutLabel()->height(), fm.lineSpacing() * 2);
  EXPECT_GT(fm.horizontalAdvance(w->ReadoutLabel()->text()), w->ReadoutLabel()->width());
}

// On the sample recording's sensors, with their full names, at every zoom:
// no text of the plot runs out of its area.
class TrendZoomTest : public test::SampleWorkstation,
                      public ::testing::WithParamInterface<double> {};

TEST_P(TrendZoomTest, TheLegendAndTheLabelsStayInsideThePlot) {
  LoadSample();
  mdi_->resize(1600, 1000);
  mdi_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mdi_.get()));
  mdi_->SetZoom(GetParam());
  auto* w = dynamic_cast<TrendWindow*>(mdi_->ShowWindow(TrendWindow::kId, true));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Frame(), nullptr);
  w->Frame()->resize(1400, 640);
  for (int s : {20, 33, 35}) w->SetSensorChecked(s, true);  // "28V supply voltage", ...
  dialogs_.openFiles.push_back(SamplePath());
  ASSERT_TRUE(w->ChooseOverlay());
  QApplication::processEvents();
  const QRectF area = w->Plot()->rect();
  int legend = 0;
  for (const PictureAreaWidget::TextRun& run : w->Plot()->TextRuns()) {
    legend += run.text.startsWith("28V supply");
    EXPECT_TRUE(area.contains(run.ink)) << run.text.toStdString() << " at " << GetParam();
  }
  EXPECT_GE(legend, 4);  // two sensors, the loaded file's and the overlay's

  // Time labels as d hh:mm:ss, longer than seconds: they never overlap.
  session_->SetTimeFormat(LanderTimeFormat::DayClock);
  std::vector<QRectF> labels;
  for (const PictureAreaWidget::TextRun& run : w->Plot()->TextRuns()) {
    if (run.text.size() == 10 && run.text.startsWith("0 ")) labels.push_back(run.ink);
  }
  EXPECT_GE(labels.size(), 2u);
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(area.contains(labels[i]));
    for (size_t j = i + 1; j < labels.size(); ++j) {
      EXPECT_FALSE(labels[i].intersects(labels[j])) << "time labels " << i << " and " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryZoom, TrendZoomTest, ::testing::Values(0.75, 1.0, 1.5, 2.0));

}  // namespace
}  // namespace taviron
