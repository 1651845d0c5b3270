// The spectrum window in the main window: opening, the graph buttons, the
// spectrum and sub-packet scroll bars, and resizing.
#include "app/spectra/spectra_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "app/display/picture_area_widget.h"
#include "app/shell/egse_mdi.h"
#include "app/viewers/summary.h"
#include "app/viewers/summary_list_view.h"
#include "support/spectra_fixture.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

using sim::SpectrumHeader;
using sim::SpectrumPacket;
using spectra_fixture::OnePacketPerRecord;
using spectra_fixture::RampWords;
using test::TempDir;

// Counts the red line items of a display list, the trace of a spectrum. Each comparison adds 0 or
// 1.
size_t RedLines(const DisplayList& g) {
  size_t n = 0;
  for (const DisplayItem& i : g.Items()) n += i.type == DisplayItem::Type::Line && i.color == kRed;
  return n;
}

// Keeps one main window over a session of its own and reads the spectrum window through its label
// names and buttons, as a user would see it.
class SpectraFormTest : public ::testing::Test {
 protected:
  void SetUp() override { mdi_ = std::make_unique<EGSE_MDI>(state_, dialogs_); }

  // Two complete spectra (three and one sub-packets) and one GC spectrum.
  std::string SpectraFile() {
    const std::string path = dir_.Path("spectra.dat");
    // The second argument marks the place in a spectrum: 2 opens it, 0 continues, 1 closes, and 3
    // is a spectrum in one packet. The third is the first bin, so the opening three packets cover
    // bins 0 to 249 (100 + 100 + 50). The auxiliary packet between them must not break the
    // spectrum.
    const sim::LanderFile file = OnePacketPerRecord(
        {SpectrumPacket(3, 2, 0, RampWords(100, 1), SpectrumHeader{0x8000, 1, 2, 3, 4}),
         SpectrumPacket(3, 0, 100, RampWords(100, 101)), sim::Science(1),
         SpectrumPacket(3, 1, 200, RampWords(50, 201)),
         SpectrumPacket(2, 3, 0, RampWords(8, 1), SpectrumHeader{0x4000, 9, 8, 7, 6}),
         SpectrumPacket(3, 3, 0, RampWords(20, 500))});
    // Written in the byte order the session expects, so that the load that follows reads the same
    // words.
    EXPECT_TRUE(file.Write(path, state_.ByteReverse()));
    return path;
  }
  Spectra_Form* Open(const std::string& path) {
    EXPECT_TRUE(mdi_->LoadFile(path, FileFormat::CSS));
    // The file is loaded before the window is shown. The cast gives null if no window of this
    // class comes back, which the tests check before they use it.
    return qobject_cast<Spectra_Form*>(mdi_->ShowWindow(Spectra_Form::kId));
  }
  static QString Text(Spectra_Form* f, const char* name) {
    auto* l = f->findChild<QLabel*>(QString::fromUtf8(name));
    // A label that is not found yields a text with its name, so the comparison fails with a useful
    // message.
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QString::fromUtf8(name));
  }
  static QColor Color(Spectra_Form* f, const char* name) {
    // A QLabel paints its text in the WindowText role, so this is the colour the user sees.
    return f->findChild<QLabel*>(QString::fromUtf8(name))->palette().color(QPalette::WindowText);
  }
  static void Click(Spectra_Form* f, ViewButton b) {
    // Goes through a real mouse click, so a disabled button ignores it just as it would for a
    // user.
    QTest::mouseClick(f->Button(b), Qt::LeftButton);
  }
  static std::vector<bool> Enables(Spectra_Form* f) {
    std::vector<bool> e;
    // The result follows the numeric order of ViewButton, and the expected vectors in the tests
    // rely on that order.
    for (int b = 0; b < kViewButtonCount; ++b) e.push_back(f->Button(ViewButton(b))->isEnabled());
    return e;
  }

  TempDir dir_{"spectra"};
  Session state_;
  ScriptedDialogs dialogs_;
  // Declared last and therefore destroyed first, while the session and the dialogs it was given
  // still exist.
  std::unique_ptr<EGSE_MDI> mdi_;
};

TEST_F(SpectraFormTest, OpensAtCompleteSpectrumOne) {
  Spectra_Form* f = Open(SpectraFile());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), "Spectrum display");
  EXPECT_EQ(Text(f, "lblCompleteCount"), "2");
  EXPECT_EQ(Text(f, "lblGcCount"), "1");
  EXPECT_EQ(Text(f, "lblTitle"), "Complete spectrum number 1");
  EXPECT_EQ(f->SpectrumScrollBar()->minimum(), 1);
  // One scroll bar runs through both kinds: positions 1 and 2 are the complete spectra, and 3 is
  // the GC spectrum.
  EXPECT_EQ(f->SpectrumScrollBar()->maximum(), 3);
  EXPECT_TRUE(f->SpectrumScrollBar()->isEnabled());
  EXPECT_EQ(Text(f, "lblXRange"), "1024");
  EXPECT_EQ(Text(f, "lblYMaximum"), "1000");
  EXPECT_EQ(Text(f, "lblMinimum"), "0");
  // The whole axis of 1024 bins is in view, so there is nothing to widen and nowhere to move: X
  // range up, left and right are off.
  EXPECT_EQ(Text(f, "lblMaximum"), "1024");
  // Order: X range up, X range down, Y up, Y down, left, right.
  EXPECT_EQ(Enables(f), (std::vector<bool>{false, true, true, true, false, false}));
  EXPECT_EQ(f->Button(ViewButton::XRangeUp)->text(), QString::fromUtf8("\u25B2"));
  EXPECT_EQ(f->Button(ViewButton::MoveLeft)->text(), QString::fromUtf8("\u25C0"));

  EXPECT_EQ(Text(f, "lblSubPacket"), "Sub-packet 1 viewed of 3");
  EXPECT_EQ(f->SubPacketScrollBar()->maximum(), 3);
  // Comes from the 0x8000 in the first packet's header; the GC packet carries 0x4000, which shows
  // as data loss instead.
  EXPECT_EQ(Text(f, "lblDeuTermination"), "YES");
  EXPECT_EQ(Color(f, "lblDeuTermination"), QColor(255, 0, 0));
  EXPECT_EQ(Text(f, "lblDataLoss"), "No");
  EXPECT_EQ(Color(f, "lblDataLoss"), QColor(0, 0, 0));
  // The bins of the sub-packet in view, not the 250 of the whole spectrum.
  EXPECT_EQ(Text(f, "lblNumberBins"), "100");

  const DisplayList& g = f->GraphArea()->List();
  ASSERT_TRUE(g.Scale().has_value());
  // The X axis runs from -100 to 1100, 1200 units in all; PixelOf further down converts with the
  // same figures.
  EXPECT_EQ(*g.Scale(), (UserScale{-100, 1100, 1100, -150}));
  // Each bin gives two red lines, hence 2 x 251 = 502.
  EXPECT_EQ(RedLines(g), 2u * 251u);  // 250 bins read, the closing bin after them
  EXPECT_NE(g.FindText("1024"), nullptr);
}

TEST_F(SpectraFormTest, DoubleClickOnAnIsotopeRowShowsCompleteSpectrumOne) {
  ASSERT_TRUE(mdi_->LoadFile(SpectraFile(), FileFormat::CSS));
  // The window gets a real size and is shown, because the row's rectangle and the mouse positions
  // below depend on a laid out list.
  mdi_->resize(1600, 1000);
  mdi_->show();
  auto* summary = qobject_cast<Summary*>(mdi_->ShowWindow(Summary::kId));
  ASSERT_NE(summary, nullptr);
  auto* science = summary->List(ListId::Science);
  science->window()->activateWindow();
  QApplication::processEvents();
  // Row 4 is the last sub-packet of complete spectrum 1 (row 3 is auxiliary).
  const QModelIndex row = science->model()->index(3, 0);
  // Scrolled into view first, since visualRect is in viewport coordinates and a row outside it
  // could not be clicked.
  science->scrollTo(row);
  const QPoint at = science->visualRect(row).center();
  // Qt's item views take a double click as one only on the item last pressed, so a plain click on
  // the row goes first.
  QTest::mouseClick(science->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(science->viewport(), Qt::LeftButton, {}, at);
  // The test does not show the spectrum window itself, so it is there because of the double click.
  auto* f = qobject_cast<Spectra_Form*>(mdi_->FindWindow(Spectra_Form::kId));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Text(f, "lblTitle"), "Complete spectrum number 1");
  EXPECT_GT(RedLines(f->GraphArea()->List()), 0u);
}

TEST_F(SpectraFormTest, ButtonsStepTheViewAndDisableAtTheirLimits) {
  Spectra_Form* f = Open(SpectraFile());
  ASSERT_NE(f, nullptr);
  // Each click halves the range: 1024, 512, 256.
  Click(f, ViewButton::XRangeDown);
  Click(f, ViewButton::XRangeDown);
  EXPECT_EQ(Text(f, "lblXRange"), "256");
  EXPECT_EQ(Text(f, "lblMaximum"), "256");
  // The labels on the axis stand an eighth of the range apart, 256 / 8 = 32.
  EXPECT_NE(f->GraphArea()->List().FindText("32"), nullptr);
  EXPECT_EQ(Enables(f), (std::vector<bool>{true, true, true, true, false, true}));
  // A move shifts the view by that same eighth: 0 to 256 becomes 32 to 288, and the left button
  // comes on.
  Click(f, ViewButton::MoveRight);
  EXPECT_EQ(Text(f, "lblMinimum"), "32");
  EXPECT_EQ(Text(f, "lblMaximum"), "288");
  EXPECT_NE(f->GraphArea()->List().FindText("288"), nullptr);
  EXPECT_TRUE(f->Button(ViewButton::MoveLeft)->isEnabled());

  for (int i = 0; i < 6; ++i) Click(f, ViewButton::YScaleUp);
  EXPECT_EQ(Text(f, "lblYMaximum"), "100000");
  EXPECT_FALSE(f->Button(ViewButton::YScaleUp)->isEnabled());
  Click(f, ViewButton::YScaleUp);  // disabled: no change
  EXPECT_EQ(Text(f, "lblYMaximum"), "100000");

  // From 256 through 128 and 64 to 32, the narrowest range, where the button goes off.
  for (int i = 0; i < 3; ++i) Click(f, ViewButton::XRangeDown);
  EXPECT_EQ(Text(f, "lblXRange"), "32");
  EXPECT_FALSE(f->Button(ViewButton::XRangeDown)->isEnabled());

  // The view stays when another spectrum is chosen.
  f->SpectrumScrollBar()->setValue(2);
  EXPECT_EQ(Text(f, "lblTitle"), "Complete spectrum number 2");
  EXPECT_EQ(Text(f, "lblXRange"), "32");
  EXPECT_EQ(Text(f, "lblYMaximum"), "100000");
}

TEST_F(SpectraFormTest, SubPacketScrollBarPagesThroughTheHeaders) {
  Spectra_Form* f = Open(SpectraFile());
  ASSERT_NE(f, nullptr);
  // Taken before any scrolling, to show at the end that paging through the headers leaves the
  // number of graph items alone.
  const size_t graphItems = f->GraphArea()->List().Items().size();
  f->SubPacketScrollBar()->setValue(2);
  EXPECT_EQ(Text(f, "lblSubPacket"), "Sub-packet 2 viewed of 3");
  EXPECT_EQ(Text(f, "lblFirstBin"), "100");
  // The termination flag was set in the first sub-packet's header only, so it goes off again here.
  EXPECT_EQ(Text(f, "lblDeuTermination"), "No");
  f->SubPacketScrollBar()->setValue(3);
  EXPECT_EQ(Text(f, "lblFirstBin"), "200");
  EXPECT_EQ(Text(f, "lblNumberBins"), "50");
  EXPECT_EQ(f->GraphArea()->List().Items().size(), graphItems);

  // A new spectrum starts at its first sub-packet, scroll bar included.
  f->SpectrumScrollBar()->setValue(2);
  EXPECT_EQ(Text(f, "lblSubPacket"), "Sub-packet 1 viewed of 1");
  // The bar stood at 3 before. Its value has to return to 1 along with its maximum, or it would
  // point past the only sub-packet.
  EXPECT_EQ(f->SubPacketScrollBar()->value(), 1);
  EXPECT_EQ(f->SubPacketScrollBar()->maximum(), 1);
}

TEST_F(SpectraFormTest, GcSpectrumShowsItsHeaderPanel) {
  Spectra_Form* f = Open(SpectraFile());
  ASSERT_NE(f, nullptr);
  f->SpectrumScrollBar()->setValue(3);
  EXPECT_EQ(Text(f, "lblTitle"), "GC spectrum number 1");
  // isHidden reports an explicit hide. isVisible would be false here in either case, because the
  // main window has not been shown.
  EXPECT_TRUE(f->SubPacketScrollBar()->isHidden());
  EXPECT_TRUE(f->findChild<QLabel*>("lblSubPacket")->isHidden());
  EXPECT_EQ(Text(f, "lblDeuTermination"), "No");
  EXPECT_EQ(Text(f, "lblDataLoss"), "YES");
  EXPECT_EQ(Color(f, "lblDataLoss"), QColor(255, 0, 0));
  // The 9 and the 6 below are the second and the last value of the header written in SpectraFile.
  EXPECT_EQ(Text(f, "lblRicaOverflows"), "9");
  EXPECT_EQ(Text(f, "lblFirstDeu"), "6");
  EXPECT_EQ(Text(f, "lblNumberBins"), "8");
  // A GC spectrum has no trace, so the red lines of the spectrum shown before must be gone.
  EXPECT_EQ(RedLines(f->GraphArea()->List()), 0u);
  // Going back must restore both what was hidden and the trace.
  f->SpectrumScrollBar()->setValue(1);
  EXPECT_FALSE(f->SubPacketScrollBar()->isHidden());
  EXPECT_GT(RedLines(f->GraphArea()->List()), 0u);
}

TEST_F(SpectraFormTest, NoSpectraAcquired) {
  const std::string path = dir_.Path("none.dat");
  // A file with one auxiliary packet loads normally but holds no spectrum of either kind.
  ASSERT_TRUE(OnePacketPerRecord({sim::Science(1)}).Write(path, state_.ByteReverse()));
  Spectra_Form* f = Open(path);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Text(f, "lblTitle"), "No Spectra Acquired");
  EXPECT_EQ(Color(f, "lblTitle"), QColor(255, 0, 0));
  EXPECT_FALSE(f->SpectrumScrollBar()->isEnabled());
  EXPECT_EQ(Text(f, "lblCompleteCount"), "0");
  EXPECT_EQ(RedLines(f->GraphArea()->List()), 0u);
  // The axis captions are drawn even without data.
  EXPECT_NE(f->GraphArea()->List().FindText("Bin number"), nullptr);
}

TEST_F(SpectraFormTest, GraphGrowsWithTheWindowAndANewLoadRebuilds) {
  // A main window with room for the window at its full size (a window
  // never opens larger than the area).
  mdi_->resize(1600, 1000);
  mdi_->show();
  QApplication::processEvents();
  Spectra_Form* f = Open(SpectraFile());
  ASSERT_NE(f, nullptr);
  QWidget* frame = f->Frame();  // the MDI child frame
  ASSERT_NE(frame, nullptr);
  QApplication::processEvents();
  const QSize before = f->GraphArea()->size();
  frame->resize(frame->width() + 200, frame->height() + 100);
  QApplication::processEvents();
  EXPECT_EQ(f->GraphArea()->width(), before.width() + 200);
  EXPECT_EQ(f->GraphArea()->height(), before.height() + 100);

  Click(f, ViewButton::XRangeDown);
  const std::string other = dir_.Path("other.dat");
  ASSERT_TRUE(OnePacketPerRecord({SpectrumPacket(2, 3, 0, {})}).Write(other, state_.ByteReverse()));
  ASSERT_TRUE(mdi_->LoadFile(other, FileFormat::CSS));
  EXPECT_EQ(Text(f, "lblCompleteCount"), "0");
  EXPECT_EQ(Text(f, "lblGcCount"), "1");
  EXPECT_EQ(Text(f, "lblTitle"), "GC spectrum number 1");
  EXPECT_EQ(Text(f, "lblXRange"), "1024");
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

// A wheel turn over the graph at pixel x.
void Wheel(QWidget* graph, int x, int delta, Qt::KeyboardModifiers modifiers = {}) {
  const QPointF at(x, graph->height() / 2);
  // Qt counts wheel turns in eighths of a degree, so a delta of 120 is one notch of 15 degrees.
  QWheelEvent wheel(at, graph->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  // sendEvent delivers at once, so the caller can check the result on the next line.
  QApplication::sendEvent(graph, &wheel);
}

// The pointer moved over the graph (no button held).
void Hover(QWidget* graph, int x) {
  const QPointF at(x, 50);
  QMouseEvent move(QEvent::MouseMove, at, graph->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(graph, &move);
}

// The pixel column of graph x (user units).
int PixelOf(const Spectra_Form* f, double x) {
  // Maps the 1200 units from -100 to 1100 onto the widget's width and rounds to the nearest pixel.
  // At a width of 600, x = 300 gives 400 * 600 / 1200 = 200.
  return static_cast<int>((x + 100.0) * f->GraphArea()->width() / 1200.0 + 0.5);
}

TEST_F(SpectraFormTest, TheMouseZoomsDragsAndReadsOutInTheStepsOfTheButtons) {
  Spectra_Form* f = Open(SpectraFile());
  ASSERT_NE(f, nullptr);
  // Gives the graph its preferred size before any pixel is worked out from its width.
  f->resize(f->sizeHint());
  QWidget* graph = f->GraphArea();
  // Forward: X range down, as the button does; backward: X range up.
  Wheel(graph, PixelOf(f, 300), 120);
  EXPECT_EQ(f->Browser().View().ZoomFactor(), 2);
  // Zoom 2 shows half of the 1024 bins, starting at bin 0.
  EXPECT_EQ(f->Browser().View().LastBin(), 512);
  Wheel(graph, PixelOf(f, 300), 120);
  Wheel(graph, PixelOf(f, 300), -120);
  EXPECT_EQ(f->Browser().View().ZoomFactor(), 2);
  // With Ctrl: the Y scale (forward makes the peaks taller).
  Wheel(graph, PixelOf(f, 300), 120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(f->Browser().View().YScale(), 0.4);
  // Dragging left by a quarter of the axis: two moves right.
  QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(PixelOf(f, 700), 50));
  // At zoom 2 the 1024 units of the axis hold 512 bins, so 256 units are 128 bins, or two moves of
  // 64. The extra 20 units carry the pointer clearly past the second step.
  QTest::mouseMove(graph, QPoint(PixelOf(f, 700 - 256 - 20), 50));
  QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(PixelOf(f, 700 - 256 - 20), 50));
  EXPECT_EQ(f->Browser().View().FirstBin(), 128);
  EXPECT_EQ(f->Browser().View().LastBin(), 640);
  // The read-out of the bin under the pointer: zoom 2, first bin 128.
  Hover(graph, PixelOf(f, 2 * (150 - 128) + 1));
  // A bin is two units wide at this zoom, so bin 150 starts at 2 * 22 = 44 and the added 1 points
  // at its middle.
  EXPECT_TRUE(f->ReadoutLabel()->text().startsWith("Bin 150   count "))
      << f->ReadoutLabel()->text().toStdString();
  Hover(graph, PixelOf(f, 2 * (300 - 128) + 1));
  EXPECT_EQ(f->ReadoutLabel()->text(), "Bin 300   not read") << "the spectrum holds 250 bins";
  // Left of the axis there is no bin, and the read-out is cleared instead of keeping the last one.
  Hover(graph, PixelOf(f, -50));
  EXPECT_EQ(f->ReadoutLabel()->text(), "");
}

}  // namespace
}  // namespace taviron
