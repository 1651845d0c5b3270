// The concise data window: the eight rows, the scroll bar and Pause/Continue.
#include "app/viewers/concise_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "simulator/telemetry_builder.h"
#include "support/session_helpers.h"
#include "support/summary_test_host.h"

namespace taviron {
namespace {

using testing::OverviewWindowTest;
using ConciseFormTest = OverviewWindowTest;

// Opens the concise data window on simulator files and compares its eight row labels, scroll bar
// and packet number as text. Kinds gathers the rows, which are numbered from 1, so one comparison
// covers them together. Data must be written and loaded into the shared session before the window
// is built; real-time data is appended to the file, polled, and handed over through
// SessionChanged.
QStringList Kinds(const Concise_Form& w) {
  QStringList kinds;
  for (int r = 1; r <= 8; ++r) kinds << w.KindLabel(r)->text();
  return kinds;
}

TEST_F(ConciseFormTest, ShowsTheKindsOfTheLanderPacketsPackets) {
  sim::LanderFile f(282);
  // 23 + 250 = 273 is already past 250, so this record fills one row only.
  f.NewRecord().Add(sim::Housekeeping(2).Size(250));
  f.NewRecord().Add(sim::Housekeeping(1).Size(64)).Add(sim::Acceptance(0x0A00, 170));
  const std::string path = Path("two.css");
  ASSERT_TRUE(f.Write(path, true));
  Load(path, FileFormat::CSS);

  Concise_Form w(ctx_);
  EXPECT_EQ(w.ScrollBar()->minimum(), 1);
  EXPECT_EQ(w.ScrollBar()->maximum(), 2);
  EXPECT_EQ(w.ScrollBar()->value(), 1);
  EXPECT_EQ(w.PacketNumberLabel()->text(), "1");
  EXPECT_EQ(Kinds(w), (QStringList{" Complete HK", "", "", "", "", "", "", ""}));

  w.ScrollBar()->setValue(2);
  EXPECT_EQ(w.PacketNumberLabel()->text(), "2");
  // 23 + 64 = 87, + 170 = 257: past 250, the walk ends.
  EXPECT_EQ(Kinds(w),
            (QStringList{" Concise HK ", " Unknown - acceptance    ", "", "", "", "", "", ""}));
}

TEST_F(ConciseFormTest, OskFilesAndNoFileShowEightEmptyRows) {
  {
    // The braces destroy this window before the OSK file is loaded, so it only meets the empty
    // session. Even then the scroll maximum is 1, not 0.
    Concise_Form w(ctx_);
    EXPECT_EQ(w.ScrollBar()->maximum(), 1);
    EXPECT_EQ(Kinds(w), QStringList(8, QString()));
  }
  sim::OskFile osk;
  osk.AddPacket(sim::Housekeeping(2));
  ASSERT_TRUE(osk.Write(Path("a.osk")));
  Load(Path("a.osk"), FileFormat::OSK);
  Concise_Form w(ctx_);
  EXPECT_EQ(Kinds(w), QStringList(8, QString()));
  EXPECT_EQ(w.PacketNumberLabel()->text(), "1");
}

TEST_F(ConciseFormTest, RealTimeMovesToTheNewestPacket) {
  sim::LanderFile f(282);
  f.NewRecord();
  const std::string path = Path("log.css");
  ASSERT_TRUE(f.Write(path, true));
  Load(path, FileFormat::CSS);
  Concise_Form w(ctx_);
  // A record without packets reads " Empty " in the eight rows, unlike the blank rows of a session
  // without a file.
  EXPECT_EQ(Kinds(w), QStringList(8, " Empty "));

  sim::LanderFile more(282);
  more.NewRecord().Add(sim::Event(0x0A00, 1, 240));
  ASSERT_TRUE(more.Append(path, true));
  w.SessionChanged(PollOnce(state_, 1));
  EXPECT_EQ(w.ScrollBar()->maximum(), 2);
  EXPECT_EQ(w.ScrollBar()->value(), 2);
  EXPECT_EQ(w.PacketNumberLabel()->text(), "2");
  EXPECT_EQ(w.KindLabel(1)->text(), " NPE - Memory Checksum   ");
}

TEST_F(ConciseFormTest, PauseAndContinueSwitchTheRealTimeTimer) {
  // Set before the window is built, so the first click has a running timer to stop.
  host_.timer = true;
  Concise_Form w(ctx_);
  EXPECT_EQ(w.PauseButton()->text(), "Pause");
  QTest::mouseClick(w.PauseButton(), Qt::LeftButton);
  EXPECT_FALSE(host_.timer);
  EXPECT_EQ(w.PauseButton()->text(), "Continue");
  QTest::mouseClick(w.PauseButton(), Qt::LeftButton);
  EXPECT_TRUE(host_.timer);
  EXPECT_EQ(w.PauseButton()->text(), "Pause");
}

}  // namespace
}  // namespace taviron
