// Housekeeping_form: opening, the scroll bar, the "More..." button and the
// calls of the summary window and real-time collection.
#include <gtest/gtest.h>

#include <QAction>

#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/display/picture_area_widget.h"
#include "app/viewers/auxiliary_form.h"
#include "app/viewers/housekeeping_form.h"
#include "core/display/user_dialogs.h"
#include "support/housekeeping_fake_host.h"
#include "support/housekeeping_fixture.h"
#include "support/session_helpers.h"

namespace taviron {
namespace {

// Drives the housekeeping window through files of small numbered packets and reads back its
// labels, picture texts and buttons. Packet makes each packet recognisable: its time is 1000 plus
// its sequence count, and subtype 2 also carries the register word 8001. The tests load a file
// into the fixture's session, set HousekeepingIndex where the starting entry matters, and then
// open the window. Later changes reach it through its scroll bar, Update or SessionChanged after a
// poll.
sim::PacketBuilder Packet(int subtype, int sequence, std::uint8_t mode) {
  sim::PacketBuilder p = sim::Housekeeping(subtype);
  p.Sequence(3, sequence).Time(1000 + sequence).Byte(kHkOperatingModeByte, mode);
  p.Byte(hktest::SensorByte(kAd590Sensor), 40);
  if (subtype == 2) p.Word(HkRegisterOffset(2), 0x8001);
  return p;
}

// The arguments are the subtypes of entries 1 to 3, whatever their names say. The entries get
// sequence counts 10, 11 and 12 and modes 1, 3 and 255, so the labels tell which entry is on show.
// A failed write is reported here, but the path is still returned.
std::string WriteFile(int complete, int concise, int complete2) {
  sim::LanderFile file(282);
  file.Add(Packet(complete, 10, 1)).Add(Packet(concise, 11, 3)).Add(Packet(complete2, 12, 255));
  const std::string path = hktest::TempPath("hk.dat");
  EXPECT_TRUE(file.Write(path));
  return path;
}

// The context refers to the state, dialogs and host, so those are declared before it. The window
// comes last and is therefore destroyed first, while the objects it works on still exist.
class HousekeepingFormTest : public ::testing::Test {
 protected:
  void SetUp() override { state = hktest::MakeState(); }
  // Load the session before this call: the window takes its scroll range and starting entry from
  // the state as it opens. The fixture keeps ownership of the returned pointer.
  Housekeeping_form* Open() {
    window = std::make_unique<Housekeeping_form>(context);
    return window.get();
  }
  // Searches the display list instead of pixels. It dereferences the window, so Open must have
  // run.
  bool PictureHas(const std::string& text) const {
    return window->Picture()->List().FindText(text) != nullptr;
  }

  Session state;
  ScriptedDialogs dialogs;
  hktest::FakeHost host;
  EgseContext context{state, dialogs, host};
  std::unique_ptr<Housekeeping_form> window;
};

TEST_F(HousekeepingFormTest, OpensAtHousekeepingIndexWithItsLabels) {
  hktest::LoadInto(state, WriteFile(2, 1, 2), FileFormat::CSS);
  state.SetHousekeepingIndex(2);
  Housekeeping_form* w = Open();
  EXPECT_EQ(w->objectName(), "Housekeeping_form");
  EXPECT_EQ(w->ScrollBar()->minimum(), 1);
  EXPECT_EQ(w->ScrollBar()->maximum(), 3);
  EXPECT_EQ(w->ScrollBar()->value(), 2);
  EXPECT_EQ(w->ShownEntry(), 2);
  EXPECT_EQ(w->PacketTypeLabel()->text(), "Packet type -  Concise  ");
  EXPECT_EQ(w->PacketNumberLabel()->text(), "2");
  EXPECT_EQ(w->SequenceCountLabel()->text(), "11");
  EXPECT_EQ(w->LanderTimeLabel()->text(), "1011");
  EXPECT_EQ(w->HousekeepingCountLabel()->text(), "3");
  EXPECT_EQ(w->ModeLabel()->text(), "3  -  Cruise Phase");
  EXPECT_EQ(w->LineLabel()->text(), "0");
  // A concise packet has no register page.
  EXPECT_FALSE(w->MoreButton()->isEnabled());
  EXPECT_EQ(w->MoreButton()->text(), "More...");
  EXPECT_TRUE(PictureHas("Reactors"));
  EXPECT_TRUE(PictureHas(hktest::SensorLabel(36)));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(HousekeepingFormTest, ButtonSwitchesPagesAndTheScrollBarReturnsToSensors) {
  hktest::LoadInto(state, WriteFile(2, 1, 2), FileFormat::CSS);
  state.SetHousekeepingIndex(1);
  Housekeeping_form* w = Open();
  ASSERT_TRUE(w->MoreButton()->isEnabled());

  QTest::mouseClick(w->MoreButton(), Qt::LeftButton);
  EXPECT_TRUE(w->ExtraShown());
  EXPECT_EQ(w->MoreButton()->text(), "Sensors");
  EXPECT_TRUE(PictureHas("Valve enable register    "));
  EXPECT_FALSE(PictureHas("Reactors"));

  QTest::mouseClick(w->MoreButton(), Qt::LeftButton);
  EXPECT_FALSE(w->ExtraShown());
  EXPECT_EQ(w->MoreButton()->text(), "More...");
  EXPECT_TRUE(PictureHas("Reactors"));

  // Register page, then the scroll bar moves: back to the sensor page.
  QTest::mouseClick(w->MoreButton(), Qt::LeftButton);
  w->ScrollBar()->setValue(3);
  EXPECT_EQ(state.HousekeepingIndex(), 3);
  EXPECT_FALSE(w->ExtraShown());
  EXPECT_EQ(w->MoreButton()->text(), "More...");
  EXPECT_TRUE(PictureHas("Reactors"));
  EXPECT_EQ(w->ModeLabel()->text(), "255  -  Safe");
  EXPECT_TRUE(w->MoreButton()->isEnabled());

  w->ScrollBar()->setValue(2);
  EXPECT_FALSE(w->MoreButton()->isEnabled());
}

TEST_F(HousekeepingFormTest, UpdateShowsTheIndexTheSummarySet) {
  hktest::LoadInto(state, WriteFile(2, 1, 2), FileFormat::CSS);
  state.SetHousekeepingIndex(1);
  Housekeeping_form* w = Open();
  state.SetHousekeepingIndex(3);
  w->Update();
  EXPECT_EQ(w->ScrollBar()->value(), 3);
  EXPECT_EQ(w->ShownEntry(), 3);
  EXPECT_EQ(w->PacketNumberLabel()->text(), "3");
  // An index outside the list is brought inside it.
  state.SetHousekeepingIndex(99);
  w->Update();
  EXPECT_EQ(w->ScrollBar()->value(), 3);
  EXPECT_EQ(state.HousekeepingIndex(), 3);
}

TEST_F(HousekeepingFormTest, WithoutEntriesNothingIsDrawnUntilRealTimeBringsOne) {
  const std::string path = hktest::TempPath("rt.dat");
  ASSERT_TRUE(sim::LanderFile(282).Write(path));
  hktest::LoadInto(state, path, FileFormat::CSS);
  Housekeeping_form* w = Open();
  EXPECT_EQ(w->ScrollBar()->maximum(), 1);
  // 0 means that no entry is shown. The scroll bar cannot express this, as its value and maximum
  // are both 1 for an empty list.
  EXPECT_EQ(w->ShownEntry(), 0);
  EXPECT_TRUE(w->Picture()->List().Empty());
  EXPECT_FALSE(w->MoreButton()->isEnabled());

  // The poll found the first packet: the scroll value stays 1, yet the
  // newest packet is drawn.
  sim::LanderFile file(282);
  file.Add(Packet(2, 5, 4));
  ASSERT_TRUE(file.Append(path));
  w->SessionChanged(PollOnce(state, 1));
  EXPECT_EQ(w->ShownEntry(), 1);
  EXPECT_EQ(w->ModeLabel()->text(), "4  -  Instrument Checkout");
  EXPECT_TRUE(PictureHas("Reactors"));

  // Two more packets: the scroll bar moves to the newest.
  sim::LanderFile more(282);
  more.Add(Packet(1, 6, 0)).Add(Packet(2, 7, 2));
  ASSERT_TRUE(more.Append(path));
  w->SessionChanged(PollOnce(state, 1));
  EXPECT_EQ(w->ScrollBar()->maximum(), 3);
  EXPECT_EQ(w->ScrollBar()->value(), 3);
  EXPECT_EQ(w->ShownEntry(), 3);
  // Sequence count 7 belongs to the last packet appended, so the newest entry is drawn and not the
  // first new one.
  EXPECT_EQ(w->SequenceCountLabel()->text(), "7");
}

TEST_F(HousekeepingFormTest, HoldKeepsTheEntryWhileCollectingAndFollowJumpsToTheNewest) {
  const std::string path = hktest::TempPath("hold.dat");
  sim::LanderFile first(282);
  first.Add(Packet(2, 5, 4)).Add(Packet(1, 6, 0));
  ASSERT_TRUE(first.Write(path));
  hktest::LoadInto(state, path, FileFormat::CSS);
  Housekeeping_form* w = Open();
  const QString title = w->windowTitle();
  // Entry 1 is not the newest of the two, so staying on it later can only come from the hold.
  w->ScrollBar()->setValue(1);
  ASSERT_NE(w->HoldAction(), nullptr);
  w->HoldAction()->trigger();
  EXPECT_TRUE(w->Held());
  EXPECT_EQ(w->windowTitle(), title + " - Hold");

  sim::LanderFile more(282);
  more.Add(Packet(2, 7, 2));
  ASSERT_TRUE(more.Append(path));
  w->SessionChanged(PollOnce(state, 1));
  EXPECT_EQ(w->ScrollBar()->maximum(), 3);  // the new packet can be reached
  EXPECT_EQ(w->ShownEntry(), 1);            // but the entry read stays

  // The same action releases the hold. The jump is checked with the next poll, which brings entry
  // 4.
  w->HoldAction()->trigger();  // Follow
  EXPECT_FALSE(w->Held());
  EXPECT_EQ(w->windowTitle(), title);
  sim::LanderFile last(282);
  last.Add(Packet(1, 8, 0));
  ASSERT_TRUE(last.Append(path));
  w->SessionChanged(PollOnce(state, 1));
  EXPECT_EQ(w->ShownEntry(), 4);
}

TEST_F(HousekeepingFormTest, OskRegisterPageIsOffered) {
  sim::OskFile osk;
  osk.AddPacket(Packet(2, 1, 3));
  const std::string path = hktest::TempPath("hk.osk");
  ASSERT_TRUE(osk.Write(path));
  hktest::LoadInto(state, path, FileFormat::OSK);
  Housekeeping_form* w = Open();
  // Packet wrote mode 3, yet for an OSK file the label keeps only its separator.
  EXPECT_EQ(w->ModeLabel()->text(), "  -  ");
  ASSERT_TRUE(w->MoreButton()->isEnabled());
  QTest::mouseClick(w->MoreButton(), Qt::LeftButton);
  // 8001 is the register word Packet stores for subtype 2, so finding it proves that the register
  // page was drawn from this packet.
  EXPECT_TRUE(PictureHas("8001"));
}

}  // namespace
}  // namespace taviron
