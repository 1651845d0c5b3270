// Auxiliary_form: opening at AuxiliaryIndex, the scroll bar, the
// compensation temperature and OSK files.
#include <gtest/gtest.h>

#include <memory>

#include <QLabel>
#include <QScrollBar>

#include "app/display/picture_area_widget.h"
#include "app/viewers/auxiliary_form.h"
#include "core/display/user_dialogs.h"
#include "support/housekeeping_fake_host.h"
#include "support/housekeeping_fixture.h"
#include "support/session_helpers.h"

namespace taviron {
namespace {

using hktest::SensorChannel;
using hktest::SensorLabel;

// The y position of table row j, counted from 1: row 1 is at 420 and row 2 at 640.
double RowY(int j) { return 220.0 * j + 200.0; }

// Science list: aux (1), GC spectrum (2), aux (3).
template <typename File>
void AddPackets(File& file) {
  // A template so that the same packets can go into a lander file and, through OskAdder, into an
  // OSK file.
  file.Add(sim::AuxiliaryData({{10, static_cast<std::uint16_t>(SensorChannel(30)), 3277},
                               {11, static_cast<std::uint16_t>(SensorChannel(7)), 8192}})
               .Sequence(0, 21)
               .Time(900));
  file.Add(sim::Science(2));
  file.Add(sim::AuxiliaryData({{20, static_cast<std::uint16_t>(SensorChannel(33)), 6554}})
               .Sequence(0, 22)
               .Time(901));
}

// Gives an OskFile the Add that AddPackets calls. It holds a reference, so the file must outlive
// it.
struct OskAdder {
  sim::OskFile& osk;
  void Add(const sim::PacketBuilder& p) { osk.AddPacket(p); }
};

class AuxiliaryFormTest : public ::testing::Test {
 protected:
  void SetUp() override { state = hktest::MakeState(); }
  void LoadBinary() {
    sim::LanderFile file(282);
    AddPackets(file);
    const std::string path = hktest::TempPath("aux.dat");
    ASSERT_TRUE(file.Write(path));
    hktest::LoadInto(state, path, FileFormat::CSS);
  }
  Auxiliary_form* Open() {
    // The tests set AuxiliaryIndex before this call, because the window picks its first packet
    // when it is built.
    window = std::make_unique<Auxiliary_form>(context);
    return window.get();
  }
  std::string PictureText(double x, double y) const {
    for (const DisplayItem& item : window->Picture()->List().Items()) {
      // Returns the first item at exactly this position. The coordinates are whole numbers, so
      // comparing doubles with == is sound.
      if (item.x == x && item.y == y) return item.text;
    }
    return "<nothing>";
  }

  Session state;
  ScriptedDialogs dialogs;
  hktest::FakeHost host;
  EgseContext context{state, dialogs, host};
  // The context is declared above and so outlives the window that was built from it.
  std::unique_ptr<Auxiliary_form> window;
};

TEST_F(AuxiliaryFormTest, OpensAtTheEntryTheSummaryChose) {
  LoadBinary();
  state.SetAuxiliaryIndex(3);
  Auxiliary_form* w = Open();
  EXPECT_EQ(w->objectName(), "Auxiliary_form");
  EXPECT_EQ(w->PacketCountLabel()->text(), "2");
  EXPECT_EQ(w->ScrollBar()->minimum(), 1);
  EXPECT_EQ(w->ScrollBar()->maximum(), 2);
  EXPECT_EQ(w->ScrollBar()->value(), 2);
  EXPECT_EQ(w->Position(), 2);
  EXPECT_EQ(w->AuxDataNumberLabel()->text(), "2");
  EXPECT_EQ(w->SequenceCountLabel()->text(), "22");
  EXPECT_EQ(w->LanderTimeLabel()->text(), "901");
  EXPECT_EQ(w->ReadingCountLabel()->text(), "1");
  EXPECT_EQ(w->CompensationLabel()->text(), "0.00");
  EXPECT_EQ(w->NoteLabel()->text(),
            "N.B. Housekeeping data is not used to compensate for the effect of the cold junction");
  EXPECT_EQ(PictureText(0, RowY(1)), SensorLabel(33));
  EXPECT_EQ(PictureText(2100, RowY(1)), "20.00");
  EXPECT_EQ(PictureText(0, 50), "Component");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AuxiliaryFormTest, ScrollingRedrawsWithTheCurrentColdJunction) {
  LoadBinary();
  state.SetAuxiliaryIndex(1);
  Auxiliary_form* w = Open();
  EXPECT_EQ(w->Position(), 1);
  EXPECT_EQ(w->ReadingCountLabel()->text(), "2");
  // Sensor 7 at 2.5 V: 25000 uV, 1000 oC in the straight-line table.
  EXPECT_EQ(PictureText(2100, RowY(2)), "1000.00");

  w->ScrollBar()->setValue(2);
  EXPECT_EQ(state.AuxiliaryIndex(), 3);
  EXPECT_EQ(PictureText(0, RowY(1)), SensorLabel(33));
  EXPECT_EQ(PictureText(0, RowY(2)), "<nothing>") << "no reading of the first packet is left";

  // The AD590 dialog sets 25 oC (625 uV): the next redraw uses it and says so.
  state.SetColdJunctionEmf(625);
  w->ScrollBar()->setValue(1);
  EXPECT_EQ(w->CompensationLabel()->text(), "25.00");
  EXPECT_EQ(PictureText(2100, RowY(2)), "1025.00");
}

TEST_F(AuxiliaryFormTest, IndexOfAnotherKindOpensAtTheFirstPacket) {
  LoadBinary();
  state.SetAuxiliaryIndex(2);  // the GC spectrum
  Auxiliary_form* w = Open();
  EXPECT_EQ(w->Position(), 1);
  EXPECT_EQ(w->SequenceCountLabel()->text(), "21");
}

TEST_F(AuxiliaryFormTest, WithoutAuxiliaryPacketsOnlyTheHeadingsShow) {
  const std::string path = hktest::TempPath("rt.dat");
  ASSERT_TRUE(sim::LanderFile(282).Write(path));
  hktest::LoadInto(state, path, FileFormat::CSS);
  Auxiliary_form* w = Open();
  EXPECT_EQ(w->PacketCountLabel()->text(), "0");
  EXPECT_EQ(w->Position(), 0);
  EXPECT_FALSE(w->ScrollBar()->isEnabled());
  // Seven items are the headings alone, with no row of readings.
  EXPECT_EQ(w->Picture()->List().Items().size(), 7u);
  EXPECT_EQ(w->ReadingCountLabel()->text(), "");

  // Real-time collection brings the first ones.
  sim::LanderFile file(282);
  AddPackets(file);
  // Appended to the file already loaded, so the poll below finds the packets as new data.
  ASSERT_TRUE(file.Append(path));
  // The window learns of the new packets through this call, with the changes that PollOnce
  // reports.
  w->SessionChanged(PollOnce(state));
  EXPECT_EQ(w->Position(), 1);
  EXPECT_EQ(w->PacketCountLabel()->text(), "2");
  EXPECT_TRUE(w->ScrollBar()->isEnabled());
  EXPECT_EQ(PictureText(0, RowY(1)), SensorLabel(30));
}

TEST_F(AuxiliaryFormTest, OskPacketsShowTheirOwnReadings) {
  sim::OskFile osk;
  OskAdder adder{osk};
  AddPackets(adder);
  const std::string path = hktest::TempPath("aux.osk");
  ASSERT_TRUE(osk.Write(path));
  hktest::LoadInto(state, path, FileFormat::OSK);
  state.SetAuxiliaryIndex(1);
  Auxiliary_form* w = Open();
  EXPECT_EQ(PictureText(0, RowY(1)), SensorLabel(30));
  EXPECT_EQ(PictureText(0, RowY(2)), SensorLabel(7));
  w->ScrollBar()->setValue(2);
  EXPECT_EQ(PictureText(0, RowY(1)), SensorLabel(33));
  EXPECT_EQ(PictureText(0, RowY(2)), "<nothing>");
  state.SetAuxiliaryIndex(1);
  w->Update();
  EXPECT_EQ(w->ScrollBar()->value(), 1);
  EXPECT_EQ(PictureText(0, RowY(2)), SensorLabel(7));
}

}  // namespace
}  // namespace taviron
