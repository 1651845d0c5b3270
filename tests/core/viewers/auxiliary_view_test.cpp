// The auxiliary data window's readings and reading table, read from files
// written by the simulator.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/display/number_format.h"
#include "core/viewers/auxiliary_display.h"
#include "support/housekeeping_fixture.h"

namespace taviron {
namespace {

using hktest::SensorChannel;
using hktest::SensorLabel;

// Writes simulated packets to a file, loads them into a session and checks the snapshot built for
// one list position, chiefly by looking up which text the table draws at which coordinates. The
// lookup helpers compare positions exactly, so a moved column or row shows up as a missing item.
// Further tests skip the file and call the conversion or the table builder directly, to pin down
// rounding, thermocouple correction and units. The session's byte order has to be set before a
// file is loaded.
const DisplayItem* ItemAt(const DisplayList& list, double x, double y) {
  for (const DisplayItem& item : list.Items()) {
    if (item.type == DisplayItem::Type::Text && item.x == x && item.y == y) return &item;
  }
  return nullptr;
}

// A missing item gives a visible placeholder, so a failed comparison prints a readable mismatch
// instead of dereferencing null.
std::string TextAt(const DisplayList& list, double x, double y) {
  const DisplayItem* item = ItemAt(list, x, y);
  return item ? item->text : "<nothing>";
}

bool Contains(const DisplayList& list, const std::string& fragment) {
  for (const std::string& t : list.Texts()) {
    if (t.find(fragment) != std::string::npos) return true;
  }
  return false;
}

// Baseline of reading row j, counted from 1: row 1 is at 420, row 29 at 6580 and row 30 at 6800.
// The results are whole numbers, which doubles hold exactly, so ItemAt can compare them with ==.
double RowY(int j) { return 220.0 * j + 200.0; }

// Each entry is lander time, channel, word. The times 65538 and -65531 do not fit in 16 bits, so
// both halves of the stored time must be read, with its sign. A word is a signed 16-bit count of
// 10/32768 V: 32768 has only the sign bit set and means -10 V, and 1000 means 0.30518 V.
std::vector<sim::AuxReading> Readings() {
  return {
      {65538, static_cast<std::uint16_t>(SensorChannel(30)), 0},      // 0 V
      {-65531, static_cast<std::uint16_t>(SensorChannel(1)), 32768},  // -10 V
      {7, static_cast<std::uint16_t>(SensorChannel(28)), 9765},       // 2.98 V
      {8, 999, 1000},                                                 // no sensor
  };
}

// One flag serves both the writing of the file and the session that reads it, so the two agree on
// byte order.
struct FileCase {
  FileFormat format;
  bool byteReverse;
};

class AuxiliaryFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(AuxiliaryFileTest, ReadsAndDrawsTheReadingsOfEachPacket) {
  const FileCase c = GetParam();
  const std::string path = hktest::TempPath("aux.dat");
  std::vector<sim::AuxReading> second = {
      {100, static_cast<std::uint16_t>(SensorChannel(33)), 3277}};
  if (c.format == FileFormat::OSK) {
    sim::OskFile osk;
    osk.AddPacket(sim::AuxiliaryData(Readings()).Sequence(0, 11).Time(500));
    osk.AddPacket(sim::Science(2));
    osk.AddPacket(sim::AuxiliaryData(second).Sequence(0, 12).Time(600));
    ASSERT_TRUE(osk.Write(path));
  } else {
    sim::LanderFile file(RecordSize(c.format));
    file.Add(sim::AuxiliaryData(Readings()).Sequence(0, 11).Time(500));
    file.Add(sim::Science(2));
    // Starts another record, so the second auxiliary packet has to be found beyond the record that
    // holds the first two packets.
    file.NewRecord().Add(sim::AuxiliaryData(second).Sequence(0, 12).Time(600));
    ASSERT_TRUE(file.Write(path, c.byteReverse));
  }
  Session state = hktest::MakeState();
  state.SetByteReverse(c.byteReverse);
  hktest::LoadInto(state, path, c.format);

  const std::vector<std::int64_t> list = BuildAuxiliaryList(state.Store());
  // Element 0 is a filler, so positions count from 1. The entries are packet numbers: 1 and 3 are
  // auxiliary, while 2 is the science packet and is left out.
  ASSERT_EQ(list, (std::vector<std::int64_t>{0, 1, 3}));
  EXPECT_EQ(AuxiliaryListPosition(list, 3), 2);
  EXPECT_EQ(AuxiliaryListPosition(list, 2), 0) << "a GC spectrum is no auxiliary entry";

  // The last argument is a position in the list, not a packet number.
  const AuxiliarySnapshot first = Update_Auxiliary_Packet_Info(state, list, 1);
  ASSERT_TRUE(first.valid);
  EXPECT_EQ(first.AuxDataNumberText, "1");
  EXPECT_EQ(first.SequenceCountText, "11");
  EXPECT_EQ(first.LanderTimeText, "500");
  EXPECT_EQ(first.ReadingCountText, "4");
  // Stops the test here if the count is wrong, because the next lines index into the vector.
  ASSERT_EQ(first.Packet.Readings.size(), 4u);
  EXPECT_EQ(first.Packet.Readings[0].LanderTime, 65538);
  EXPECT_EQ(first.Packet.Readings[1].LanderTime, -65531);
  EXPECT_EQ(first.Packet.Readings[1].Word, 32768);

  const DisplayList& t = first.Table;
  const double y1 = RowY(1), y2 = RowY(2), y3 = RowY(3), y4 = RowY(4);
  EXPECT_EQ(TextAt(t, 0, y1), SensorLabel(30));
  EXPECT_EQ(TextAt(t, 3500, y1), "65538");
  EXPECT_EQ(TextAt(t, 4800, y1), Dec(SensorChannel(30)));
  EXPECT_EQ(TextAt(t, 5700, y1), "0");
  EXPECT_EQ(TextAt(t, 6900, y1), "0.00000");
  EXPECT_EQ(TextAt(t, 2100, y1), "0.00");
  EXPECT_EQ(TextAt(t, 2300, y1), "uA");
  EXPECT_EQ(TextAt(t, 3500, y2), "-65531");
  EXPECT_EQ(TextAt(t, 5700, y2), "32768");
  EXPECT_EQ(TextAt(t, 6900, y2), "-10.00000");
  // -10 V on a thermocouple is below the table: the fixed -280.
  EXPECT_EQ(TextAt(t, 2100, y2), "-280.00");
  // The unit oC is drawn as two items: a small o raised by 50 and a C further right on the
  // baseline.
  EXPECT_EQ(TextAt(t, 2300, y2 - 50), "o");
  EXPECT_EQ(TextAt(t, 2385, y2), "C");
  // 9765 is 2.98004 V: 25.00 oC for the AD590.
  EXPECT_EQ(TextAt(t, 6900, y3), "2.98004");
  EXPECT_EQ(TextAt(t, 2100, y3), "25.00");
  // A channel without a sensor: no label, value or units; the rest is drawn.
  EXPECT_EQ(ItemAt(t, 0, y4), nullptr);
  EXPECT_EQ(ItemAt(t, 2100, y4), nullptr);
  EXPECT_EQ(ItemAt(t, 2300, y4), nullptr);
  EXPECT_EQ(TextAt(t, 4800, y4), "999");
  EXPECT_EQ(TextAt(t, 6900, y4), "0.30518");
  // These columns are anchored on the right, so x is the right edge of the number and digits line
  // up whatever their count.
  for (double x : {2100.0, 3500.0, 4800.0, 5700.0, 6900.0}) {
    EXPECT_EQ(ItemAt(t, x, y1)->anchor, Anchor::Right) << x;
  }

  // The second packet shows its own reading, never the first packet's.
  const AuxiliarySnapshot other = Update_Auxiliary_Packet_Info(state, list, 2);
  // Position 2 leads to packet number 3. Its word 3277 is 3277 x 10 / 32768 = 1.00006 V.
  ASSERT_TRUE(other.valid);
  EXPECT_EQ(other.SequenceCountText, "12");
  EXPECT_EQ(other.ReadingCountText, "1");
  EXPECT_EQ(TextAt(other.Table, 0, y1), SensorLabel(33));
  EXPECT_EQ(TextAt(other.Table, 6900, y1), "1.00006");
  EXPECT_EQ(TextAt(other.Table, 2100, y1), "10.00");
  // The packet has one reading, so row 2 must be blank even though the first packet filled it.
  EXPECT_EQ(ItemAt(other.Table, 0, y2), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, AuxiliaryFileTest,
                         ::testing::Values(FileCase{FileFormat::CSS, false},
                                           FileCase{FileFormat::CSS, true},
                                           FileCase{FileFormat::GRM, true},
                                           FileCase{FileFormat::OSK, false}));

TEST(AuxiliaryViewTest, HeadingsAndEmptyPacket) {
  const DisplayList t =
      BuildAuxiliaryTable(AuxiliaryPacket{true, "", 0, {}}, hktest::MakeState().Tables(), 0);
  const std::vector<std::string> headings = {
      "Component", "Reading", "Units", "Lander time(s)", "Chan. ID", "Word", "ADC Voltage(V)"};
  // Compared in drawing order; the loop below relies on it, taking item i as heading i.
  EXPECT_EQ(t.Texts(), headings);
  const double x[] = {0, 1500, 2300, 2900, 4400, 5300, 6000};
  for (size_t i = 0; i < headings.size(); ++i) {
    EXPECT_EQ(t.Items()[i].x, x[i]);
    EXPECT_EQ(t.Items()[i].y, 50);
  }
}

TEST(AuxiliaryViewTest, ThermocoupleIsCorrectedWithTheStoredColdJunctionEmf) {
  const Session state = hktest::MakeState();
  // Word 8192 = 2.5 V; with 1000 uV the thermocouple converts 2.6 V, i.e.
  // 26000 uV = 1040 oC in the straight-line table.
  const AuxiliaryReading r{0, static_cast<std::uint16_t>(SensorChannel(5)), 8192};
  // The 1000 uV count as 0.1 V on the scale where 2.6 V is 26000 uV. The table's slope is 25 uV
  // per degree, hence 26000 / 25 = 1040.
  const AuxiliaryRow row = ConvertAuxiliaryReading(r, state.Tables(), 1000);
  EXPECT_EQ(row.Sensor, 5);
  EXPECT_NEAR(row.Value, 1040.0, 1e-9);
  EXPECT_EQ(row.Units, "oC");
  // Other sensors are not corrected.
  const AuxiliaryReading tip{0, static_cast<std::uint16_t>(SensorChannel(30)), 8192};
  // The same 1000 uV is passed, yet 2.5 V gives plain 250; a correction applied here would shift
  // the result.
  EXPECT_NEAR(ConvertAuxiliaryReading(tip, state.Tables(), 1000).Value, 250.0, 1e-9);
}

TEST(AuxiliaryViewTest, ConvertsTheVoltageAsShownToFiveDecimals) {
  const Session state = hktest::MakeState();
  // Word 1 is 0.000305176 V, shown as 0.00031; the 5 V supply current
  // (1000 x V) converts the shown value: 0.31 mA, not 0.305 mA.
  const AuxiliaryReading r{0, static_cast<std::uint16_t>(SensorChannel(34)), 1};
  const AuxiliaryRow row = ConvertAuxiliaryReading(r, state.Tables(), 0);
  EXPECT_DOUBLE_EQ(row.AdcVoltage, 0.00031);
  // The tolerance is far smaller than the gap between 0.31 and 0.305, so converting the unrounded
  // voltage would fail.
  EXPECT_NEAR(row.Value, 0.31, 1e-12);
  EXPECT_EQ(row.Units, "mA");
}

TEST(AuxiliaryViewTest, SensorWithoutRuleShowsNoUnitsOfAnotherRow) {
  Session state = hktest::MakeState(40);
  AuxiliaryPacket packet{true, "", 2, {}};
  // The row with units comes first on purpose: units carried over from it would appear in the
  // second row, where none are expected.
  packet.Readings.push_back({1, static_cast<std::uint16_t>(SensorChannel(34)), 100});
  packet.Readings.push_back({2, static_cast<std::uint16_t>(SensorChannel(40)), 100});
  const DisplayList t = BuildAuxiliaryTable(packet, state.Tables(), 0);
  EXPECT_EQ(TextAt(t, 2300, RowY(1)), "mA");
  EXPECT_EQ(TextAt(t, 0, RowY(2)), SensorLabel(40));
  EXPECT_EQ(TextAt(t, 2100, RowY(2)), "0.00");
  EXPECT_EQ(ItemAt(t, 2300, RowY(2)), nullptr);
}

TEST(AuxiliaryViewTest, MoreThan29ReadingsShowsTheFirst29AndSaysSo) {
  // 30 is the first count above the limit and 65535 the largest a 16-bit word can hold.
  for (std::uint16_t announced : {std::uint16_t{30}, std::uint16_t{65535}}) {
    SCOPED_TRACE(announced);
    std::vector<sim::AuxReading> readings;
    // Reading j has lander time j, so the time drawn in a row tells which reading landed there.
    for (int j = 1; j <= 29; ++j) {
      readings.push_back(
          {j, static_cast<std::uint16_t>(SensorChannel(30)), static_cast<std::uint16_t>(j)});
    }
    sim::PacketBuilder p = sim::AuxiliaryData(readings);
    // Replaces the count in the finished packet, so it announces more readings than the 29 that
    // were put in.
    p.Word(kAuxReadingCountByte, announced);
    sim::LanderFile file(282);
    file.Add(p);
    const std::string path = hktest::TempPath("many.dat");
    ASSERT_TRUE(file.Write(path));
    Session state = hktest::MakeState();
    state.SetByteReverse(false);
    hktest::LoadInto(state, path, FileFormat::CSS);

    const AuxiliarySnapshot snap =
        Update_Auxiliary_Packet_Info(state, BuildAuxiliaryList(state.Store()), 1);
    ASSERT_TRUE(snap.valid);
    // The count field shows the announced number, while the vector and the table stop at 29.
    EXPECT_EQ(snap.ReadingCountText, Dec(announced));
    EXPECT_EQ(snap.Packet.Readings.size(), 29u);
    EXPECT_EQ(TextAt(snap.Table, 3500, RowY(29)), "29");
    EXPECT_EQ(ItemAt(snap.Table, 3500, RowY(30)), nullptr);
    // The note takes the place where row 30 would have been drawn.
    const DisplayItem* note = ItemAt(snap.Table, 0, RowY(30));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, "This packet announces " + Dec(announced) +
                              " readings; only the first 29 are shown.");
    EXPECT_EQ(note->color, kRed);
  }
}

TEST(AuxiliaryViewTest, MissingFileOrPositionShowsHeadingsAndNoOtherPacket) {
  Session state = hktest::MakeState();
  sim::LanderFile file(282);
  file.Add(sim::AuxiliaryData(Readings()));
  const std::string path = hktest::TempPath("gone.dat");
  ASSERT_TRUE(file.Write(path));
  hktest::LoadInto(state, path, FileFormat::CSS);
  const std::vector<std::int64_t> list = BuildAuxiliaryList(state.Store());

  // The list is {0, 1}, so only position 1 is valid: 0 is the filler, 2 lies past the end and -1
  // before the start.
  for (std::int64_t p : {std::int64_t{0}, std::int64_t{2}, std::int64_t{-1}}) {
    const AuxiliarySnapshot snap = Update_Auxiliary_Packet_Info(state, list, p);
    EXPECT_FALSE(snap.valid);
    EXPECT_EQ(snap.Table.Items().size(), 7u) << "headings only";
  }
  // Deleted after the list was built: position 1 is still valid, so what fails is reading the
  // packet. The table must then name the path.
  std::remove(path.c_str());
  const AuxiliarySnapshot snap = Update_Auxiliary_Packet_Info(state, list, 1);
  EXPECT_TRUE(snap.Packet.Readings.empty());
  EXPECT_TRUE(Contains(snap.Table, path));
}

TEST(AuxiliaryViewTest, CompensationTemperatureText) {
  const ThermocoupleTable t = hktest::MakeLinearThermocouple();
  EXPECT_EQ(CompensationTemperatureText(t, 0), "0.00");
  // 625 uV at 25 uV per degree is 25.00; the strongly negative value below runs off the table and
  // gives its fixed lower limit.
  EXPECT_EQ(CompensationTemperatureText(t, 625), "25.00");
  EXPECT_EQ(CompensationTemperatureText(t, -100000), "-280.00");
}

}  // namespace
}  // namespace taviron
