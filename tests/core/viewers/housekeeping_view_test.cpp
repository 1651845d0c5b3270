// The housekeeping window's pages: conversion with the cold-junction rule,
// the sensor page layout, the mode and the register page, read from files
// written by the simulator.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "core/viewers/housekeeping_display.h"
#include "support/housekeeping_fixture.h"

namespace taviron {
namespace {

using hktest::SensorByte;
using hktest::SensorLabel;

// The text item placed at (x, y) with an anchor of its own (not continued).
const DisplayItem* ItemAt(const DisplayList& list, double x, double y) {
  // The first match in drawing order wins, and the doubles are compared exactly, so a test has to
  // ask for the very coordinates the page uses. The result points into the list and is good only
  // while that list lives.
  for (const DisplayItem& item : list.Items()) {
    if (item.type == DisplayItem::Type::Text && item.anchor != Anchor::Continue && item.x == x &&
        item.y == y) {
      return &item;
    }
  }
  return nullptr;
}

std::string TextAt(const DisplayList& list, double x, double y) {
  const DisplayItem* item = ItemAt(list, x, y);
  return item ? item->text : "<nothing>";
}

// The items from the one at (x, y) up to the next item with its own anchor.
std::vector<DisplayItem> LineFrom(const DisplayList& list, double x, double y) {
  // The items are copied, so the result outlives the page. It stays empty when nothing stands at
  // (x, y), which is why callers check the size or use at() before they look at a text.
  std::vector<DisplayItem> out;
  const auto& items = list.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].anchor != Anchor::Continue && items[i].x == x && items[i].y == y) {
      out.push_back(items[i]);
      // Continued items belong to the line of the anchored item before them, so the run ends at
      // the next item with its own anchor. A label and its value are both anchored and therefore
      // count as two lines.
      for (size_t k = i + 1; k < items.size() && items[k].anchor == Anchor::Continue; ++k) {
        out.push_back(items[k]);
      }
      break;
    }
  }
  return out;
}

// An empty fragment is found in any text, so the result is then true as soon as the page holds one
// text. ShortTablesDrawWhatExistsWithANote relies on this for the case without a sensor note.
bool Contains(const DisplayList& list, const std::string& fragment) {
  for (const std::string& t : list.Texts()) {
    if (t.find(fragment) != std::string::npos) return true;
  }
  return false;
}

// Sensor bytes of the test packets.
constexpr std::uint8_t kThermocoupleByte = 10;  // 0.78125 V before correction
// One count of a sensor byte is 0.078125 V, so 40 counts give 3.125 V, 10 give 0.78125 V and 64
// give 5 V.
constexpr std::uint8_t kAd590Byte = 40;         // 3.125 V = 39.5 oC
// The current is 100 uA for each volt, so one count of the byte is worth 7.8125 uA. That is the
// step the sensor page shows as 7.81.
constexpr std::uint8_t kNanoTipByte = 20;       // 1.5625 V = 156.25 uA
constexpr std::uint8_t kGaugeByte = 64;         // 5 V: 48 mV above vacuum = 1 bar

// Subtype 1 makes a concise packet and subtype 2 a complete one. The mode line goes in as two
// separate bytes, high and low, so that tests can choose values whose high byte is above 127.
sim::PacketBuilder HousekeepingPacket(int subtype, int sequence, int time, std::uint8_t mode,
                                      std::uint8_t lineHigh, std::uint8_t lineLow) {
  sim::PacketBuilder p = sim::Housekeeping(subtype);
  p.Sequence(3, sequence).Time(time).Byte(kHkOperatingModeByte, mode);
  p.Byte(kHkModeLineHighByte, lineHigh).Byte(kHkModeLineLowByte, lineLow);
  // Sensors count from 1 to 36, and each one gets a byte: those of no special type get 0. The
  // expected readings further down all follow from these bytes, so changing one constant shifts
  // several of them.
  for (int s = 1; s <= 36; ++s) {
    std::uint8_t b = 0;
    if (IsThermocoupleSensor(s)) b = kThermocoupleByte;
    if (IsPressureGauge(s)) b = kGaugeByte;
    if (s == kAd590Sensor) b = kAd590Byte;
    if (s == 30) b = kNanoTipByte;
    p.Byte(SensorByte(s), b);
  }
  return p;
}

// Registers of the test's complete packets.
std::map<int, std::uint16_t> TestRegisters() {
  // The words are chosen for their bits: 0x8001 has both end bits set, and 0x8001, 0xA5A5 and
  // 0x8000 lie above 32767, which matters for files that store signed values. All sixteen differ,
  // so a mix-up of two registers shows.
  std::map<int, std::uint16_t> r = {{1, 0x000A}, {2, 0x8001}, {3, 0x0041}, {4, 0x00FF},
                                    {5, 0x1234}, {6, 0xA5A5}, {7, 0x0001}, {8, 0x8000}};
  // Registers 9 to 16 carry their own number in the low byte: register 10 is 0x100A, register 14
  // is 0x100E and register 16 is 0x1010. The status word checks can thus be traced back to a
  // register by eye.
  for (int k = 9; k <= 16; ++k) r[k] = static_cast<std::uint16_t>(0x1000 + k);
  return r;
}

sim::PacketBuilder CompleteWithRegisters(int sequence) {
  sim::PacketBuilder p = HousekeepingPacket(2, sequence, 1000, 3, 0, 7);
  for (const auto& [k, w] : TestRegisters()) p.Word(HkRegisterOffset(k), w);
  return p;
}

// ---------------------------------------------------------------------------

struct FileCase {
  // Bytes per record, 282 or 280. The tests derive the file format from it, so the two must stay
  // paired.
  int recordSize;
  // Used twice in each test, once for writing the file and once for the session that reads it. The
  // two uses have to agree, or the words come out with their bytes swapped.
  bool byteReverse;
};

// Holds no state of its own; it only carries the parameter, so each TEST_P below runs once for
// every file case listed in the instantiation.
class HousekeepingFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(HousekeepingFileTest, SensorPageConvertsWithTheColdJunctionOfThePacket) {
  const FileCase c = GetParam();
  sim::LanderFile file(c.recordSize);
  // The two packets differ in type, sequence count, time, mode and line, so values taken from the
  // wrong entry cannot pass unnoticed.
  file.Add(HousekeepingPacket(1, 40, 5000, 0, 0, 0));
  file.Add(HousekeepingPacket(2, 41, 123456, 255, 128, 5));
  const std::string path = hktest::TempPath("hk.dat");
  ASSERT_TRUE(file.Write(path, c.byteReverse));

  Session state = hktest::MakeState();
  state.SetByteReverse(c.byteReverse);
  // Here the record sizes stand for CSS and GRM, and in the register test for QM and FM, so the
  // two tests together cover four formats.
  hktest::LoadInto(state, path, c.recordSize == 282 ? FileFormat::CSS : FileFormat::GRM);
  // The test stops here if the file did not give two entries, because the calls below ask for
  // entries 1 and 2 by number, counted from 1.
  ASSERT_EQ(state.Store().HousekeepingList.Count(), 2);

  const HousekeepingSnapshot snap = Update_Sensor_readings(state, 2);
  ASSERT_TRUE(snap.valid);
  EXPECT_EQ(snap.PacketTypeText, "Packet type -  Complete ");
  EXPECT_EQ(snap.PacketNumberText, "2");
  EXPECT_EQ(snap.SequenceCountText, "41");
  EXPECT_EQ(snap.LanderTimeText, "123456");
  EXPECT_EQ(snap.HousekeepingCountText, "2");
  EXPECT_TRUE(snap.RegisterPageAvailable);
  EXPECT_EQ(snap.ModeText, "255  -  Safe");
  // The line bytes are 128 and 5. The high byte is held at 127, so the line is 127 * 256 + 5 =
  // 32517 and not 32773.
  EXPECT_EQ(snap.LineText, "32517");

  // AD590: 3.125 V gives 39.5 oC, whose EMF in the straight-line table is
  // 987.5 uV; every thermocouple voltage rises by 100 times that in volts.
  const SensorRecord& ad590 = snap.Readings[kAd590Sensor];
  // This reading has to exist before any thermocouple can be converted, as its temperature
  // supplies the cold-junction voltage for the whole packet.
  EXPECT_DOUBLE_EQ(ad590.Value, 39.5);
  EXPECT_EQ(ad590.Units, "oC");
  // The table rises by 25 uV for each degree: 39.5 * 25 = 987.5 uV.
  EXPECT_NEAR(snap.ColdJunctionVoltage, 987.5e-6, 1e-12);
  const SensorRecord& reactor = snap.Readings[1];
  EXPECT_EQ(reactor.RawReading, 10);
  // The correction added is 100 * 987.5 uV = 0.09875 V, which makes 0.88 V. Divided by 100 that is
  // 8800 uV, and at 25 uV a degree it gives the 352 oC checked below.
  EXPECT_NEAR(reactor.VoltageLow, 0.78125 + 0.09875, 1e-12);
  // The high voltage belongs to the next count, 11 * 0.078125 V, with the same correction. The sum
  // of 0.958125 V is 9581.25 uV after division by 100, and so 383.25 oC.
  EXPECT_NEAR(reactor.VoltageHigh, 0.859375 + 0.09875, 1e-12);
  EXPECT_NEAR(reactor.Value, 352.0, 1e-9);
  EXPECT_NEAR(reactor.ValueHigh, 383.25, 1e-9);
  // A pressure gauge's voltage is replaced by its signal above vacuum (mV).
  EXPECT_NEAR(snap.Readings[22].VoltageLow, 48.0, 1e-12);
  // The test's calibration turns the 48 mV above vacuum into 1 bar, so the value depends on the
  // replaced voltage and not on the 5 V of the raw byte.
  EXPECT_NEAR(snap.Readings[22].Value, 1.0, 1e-12);
  // The AD590 itself and other sensors are not corrected.
  EXPECT_DOUBLE_EQ(ad590.VoltageLow, 3.125);
  // The voltage is still 20 * 0.078125 V, so the cold-junction term was not added here.
  EXPECT_DOUBLE_EQ(snap.Readings[30].VoltageLow, 1.5625);

  // The session's own sensor table is never written.
  EXPECT_EQ(state.Sensors()[1].Value, 0);
  EXPECT_EQ(state.Sensors()[1].RawReading, 0);

  // Reactor 1 is line 1 of the left column: value "352", step "31".
  EXPECT_EQ(TextAt(snap.Page, 100, 200), SensorLabel(1));
  const std::vector<DisplayItem> line = LineFrom(snap.Page, 1800, 200);
  // The six items are the value, the "+/-" sign, the step, a gap, the raised "o" and the "C". The
  // label has an anchor of its own and is not among them.
  ASSERT_EQ(line.size(), 6u);
  EXPECT_EQ(line[0].text, "352");
  // The step is the distance to the next count's value: 383.25 - 352 = 31.25, drawn without
  // decimals.
  EXPECT_EQ(line[2].text, "31");
  // The nano-tip current (line 13, right column): 156.25 uA, step 7.81.
  EXPECT_EQ(TextAt(snap.Page, 3300, 2600), SensorLabel(30));
  const std::vector<DisplayItem> tip = LineFrom(snap.Page, 5000, 2600);
  // One item fewer than for a temperature, because "uA" is drawn as one text with no raised degree
  // sign.
  ASSERT_EQ(tip.size(), 5u);
  EXPECT_EQ(tip[0].text, "156.25");
  EXPECT_EQ(tip[2].text, "7.81");
  EXPECT_EQ(tip[4].text, "uA");

  // The concise packet: no register page, mode 0.
  const HousekeepingSnapshot concise = Update_Sensor_readings(state, 1);
  EXPECT_EQ(concise.PacketTypeText, "Packet type -  Concise  ");
  // Only the complete packet offers the register page; the flag follows the packet type and not
  // the file format.
  EXPECT_FALSE(concise.RegisterPageAvailable);
  EXPECT_EQ(concise.ModeText, "0  -  Standby");
  EXPECT_EQ(concise.LineText, "0");
}

TEST_P(HousekeepingFileTest, RegisterPageReadsTheSixteenWords) {
  const FileCase c = GetParam();
  sim::LanderFile file(c.recordSize);
  // The concise packet in front makes the complete one entry 2, so the registers have to be read
  // from the right place in the file and not simply from its first packet.
  file.Add(HousekeepingPacket(1, 1, 1, 0, 0, 0)).Add(CompleteWithRegisters(2));
  const std::string path = hktest::TempPath("regs.dat");
  ASSERT_TRUE(file.Write(path, c.byteReverse));
  Session state = hktest::MakeState();
  state.SetByteReverse(c.byteReverse);
  hktest::LoadInto(state, path, c.recordSize == 282 ? FileFormat::QM : FileFormat::FM);

  const HkRegisterRead read = ReadHkRegisters(state, 2);
  ASSERT_TRUE(read.ok) << read.error;
  // The registers are indexed by their own number, 1 to 16, as in the map. Running this for both
  // byte orders shows that the words come out the same however the file stores them.
  for (const auto& [k, w] : TestRegisters()) EXPECT_EQ(read.registers[k], w) << "register " << k;
}

// Both record sizes in both byte orders: four runs of each TEST_P above.
INSTANTIATE_TEST_SUITE_P(Formats, HousekeepingFileTest,
                         ::testing::Values(FileCase{282, false}, FileCase{282, true},
                                           FileCase{280, false}, FileCase{280, true}));

TEST(HousekeepingViewTest, OskFileShowsReadingsAndRegistersButNoMode) {
  sim::OskFile osk;
  osk.AddPacket(HousekeepingPacket(1, 7, 50, 3, 1, 2));
  osk.AddPacket(CompleteWithRegisters(8));
  const std::string path = hktest::TempPath("hk.osk");
  ASSERT_TRUE(osk.Write(path));
  Session state = hktest::MakeState();
  hktest::LoadInto(state, path, FileFormat::OSK);
  ASSERT_EQ(state.Store().HousekeepingList.Count(), 2);

  const HousekeepingSnapshot snap = Update_Sensor_readings(state, 2);
  EXPECT_EQ(snap.ModeText, "  -  ");
  EXPECT_EQ(snap.LineText, "0");
  EXPECT_TRUE(snap.RegisterPageAvailable);
  // The same 352 oC as from the lander files: the conversion works from the sensor bytes and does
  // not depend on the format they came in.
  EXPECT_NEAR(snap.Readings[1].Value, 352.0, 1e-9);

  // Register words above 32767 are stored negative in the record.
  const HkRegisterRead read = ReadHkRegisters(state, 2);
  ASSERT_TRUE(read.ok) << read.error;
  // For example 0x8001 is stored as -32767 and 0x8000 as -32768; both have to return as the
  // unsigned 16-bit words that were put in.
  for (const auto& [k, w] : TestRegisters()) EXPECT_EQ(read.registers[k], w) << "register " << k;
  EXPECT_EQ(TextAt(Show_HK_Extra(state, 2), 2500, 3400), "1234");
}

TEST(HousekeepingViewTest, RegisterPageLayout) {
  // Register k stands at index k, so the array reaches up to index 16 and slot 0 is left at zero.
  HkRegisters r{};
  for (const auto& [k, w] : TestRegisters()) r[k] = w;
  const DisplayList page = BuildRegisterPage(r);

  // Captions followed by the hex of the register.
  const std::vector<DisplayItem> valve = LineFrom(page, 0, 0);
  // Caption and value are one line: the caption has the anchor and the hex text continues it. The
  // caption's trailing blanks are the gap between them, so they are part of the expected text.
  ASSERT_EQ(valve.size(), 2u);
  EXPECT_EQ(valve[0].text, "Valve enable register    ");
  EXPECT_EQ(valve[1].text, "8001");
  // Register 3, the critical functions word. at() throws if the hex item is absent, which fails
  // the test instead of reading past the end.
  EXPECT_EQ(LineFrom(page, 0, 1200).at(1).text, "0041");
  EXPECT_EQ(LineFrom(page, 0, 2000).at(0).text, "PWM enable register    ");

  // Valve bits: 0x8001 enables VC (bit 15) and V1 (bit 0) only.
  struct BitCase {
    // Position of the label; the state text is expected 200 lower, on the next line.
    double x, y;
    const char* label;
    const char* state;
  };
  // Valve and PWM bits are drawn eight to a row, highest bit first, 600 apart. Bit 15 is at x 600
  // and bit 8 at x 4800; the row 400 below holds bits 7 to 0 in the same places. The critical
  // functions have one row with a spacing of 1000. The cases take the ends of the rows, where a
  // reversed or shifted bit order shows first.
  const BitCase bits[] = {
      {600, 200, "VC", " En"},
      {1200, 200, "VB", "  - "},
      {4800, 200, "V11", "  - "},
      {600, 600, "V10", "  - "},
      {4800, 600, "V1", " En"},
      // Critical functions 0x0041: bits 6 and 0.
      {600, 1400, "Ds Up", " En"},
      {1600, 1400, "Ds Dn", "  - "},
      {2600, 1400, "HT", "  - "},
      {3600, 1400, "SMA2", "  - "},
      {4600, 1400, "SMA1", " En"},
      // PWM 0x00FF: the low eight bits, R9/14 to R1.
      {600, 2200, "Oven", "  - "},
      {4800, 2200, "R13", "  - "},
      {600, 2600, "R9/14", " En"},
      {4800, 2600, "R1", " En"},
  };
  for (const BitCase& b : bits) {
    EXPECT_EQ(TextAt(page, b.x, b.y), b.label) << b.label;
    EXPECT_EQ(TextAt(page, b.x, b.y + 200), b.state) << b.label;
  }

  EXPECT_EQ(TextAt(page, 0, 3200),
            "Control Register Contents:         Word(Hex)                  Binary");
  EXPECT_EQ(TextAt(page, 500, 3400), "DAC control");
  EXPECT_EQ(TextAt(page, 2500, 3400), "1234");
  // Sixteen digits, highest bit first and each followed by a blank, so the text also ends in one.
  // 0x1234 reads 0001 0010 0011 0100.
  EXPECT_EQ(TextAt(page, 3500, 3400), "0 0 0 1 0 0 1 0 0 0 1 1 0 1 0 0 ");
  EXPECT_EQ(TextAt(page, 500, 4000), "PWM control");
  // The control registers 5 to 8 take the lines from 3400 to 4000, one each, so this is register 8
  // with 0x8000: bit 15 alone.
  EXPECT_EQ(TextAt(page, 3500, 4000), "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ");

  // Status words.
  EXPECT_EQ(TextAt(page, 0, 4400), "Background task ");
  // Register 1 stands here on the left while register 9 shares the line on the right, so the
  // status block does not start where the control registers left off.
  EXPECT_EQ(TextAt(page, 2400, 4400), "000A");
  EXPECT_EQ(TextAt(page, 3300, 4400), "RIU status word  ");
  EXPECT_EQ(TextAt(page, 5700, 4400), "1009");
  EXPECT_EQ(TextAt(page, 0, 4600), "Mode event sequence state");
  EXPECT_EQ(TextAt(page, 5700, 4600), "100A");
  EXPECT_EQ(TextAt(page, 3300, 4800), "Last service request word sent ");
  // 0x100E is register 14, the left-hand word of the line at 5000.
  EXPECT_EQ(TextAt(page, 2400, 5000), "100E");
  EXPECT_EQ(TextAt(page, 0, 5200), "Number TC verify packets waiting transmission  ");
  EXPECT_EQ(TextAt(page, 3500, 5200), "100F");
  // 0x1010 is register 16, the last one; registers 15 and 16 are placed at x 3500 and not in
  // either of the two status columns.
  EXPECT_EQ(TextAt(page, 3500, 5400), "1010");
  // Red is kept for faults and notes, so a page built from good registers has to be blue
  // throughout.
  for (const DisplayItem& item : page.Items()) EXPECT_EQ(item.color, kBlue) << item.text;
}

TEST(HousekeepingViewTest, PrintLineDrawsValueStepAndRaisedDegree) {
  SensorRecord r;
  r.Label = "Oven";
  r.Value = 12.345;
  // The high value lies below the value here, and the step is still drawn positive: 12.0 - 12.345
  // is shown as 0.35.
  r.ValueHigh = 12.0;
  r.Units = "oC";
  DisplayList page;
  xPrint_Line(page, r, 3, 1, 2);
  const auto& items = page.Items();
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].text, "Oven");
  EXPECT_EQ(items[0].x, 3300);
  EXPECT_EQ(items[0].y, 600);
  EXPECT_EQ(items[0].anchor, Anchor::Left);
  EXPECT_EQ(items[1].text, "12.35");
  EXPECT_EQ(items[1].x, 5000);
  EXPECT_EQ(items[1].y, 600);
  EXPECT_EQ(items[1].anchor, Anchor::Right);
  const char* continued[] = {"  +/-  ", "0.35", "  ", "o", "C"};
  // For continued items y is an offset and not a place on the page. The "o" goes up by 40 and the
  // "C" comes down by the same amount, back to the base line; without the second offset the unit
  // would stay raised.
  const double dy[] = {0, 0, 0, -40, 40};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(items[2 + i].text, continued[i]);
    EXPECT_EQ(items[2 + i].anchor, Anchor::Continue);
    EXPECT_EQ(items[2 + i].y, dy[i]) << continued[i];
  }
  for (const DisplayItem& item : items) EXPECT_EQ(item.color, kBlue);

  // Other units are one text; each decimals setting has its pattern.
  struct Case {
    int decimals;
    double value, high;
    const char* text;
    const char* step;
  };
  // 1234.5 and its step 4.5 become "1235" and "5", so halves round away from zero, where rounding
  // to even would give 1234 and 4. -0.04 must appear as "0.0" without a minus sign. 0.516276 - 0.5
  // = 0.016276 shows as 0.02, and 9.99951 carries over to "10.000".
  const Case cases[] = {{0, 1234.5, 1230.0, "1235", "5"},
                        {1, -0.04, -0.06, "0.0", "0.0"},
                        {2, 0.5, 0.516276, "0.50", "0.02"},
                        {3, 9.99951, 10.0012, "10.000", "0.002"}};
  for (const Case& c : cases) {
    SensorRecord g;
    g.Label = "g";
    g.Value = c.value;
    g.ValueHigh = c.high;
    g.Units = "bar";
    DisplayList line;
    xPrint_Line(line, g, 1, 0, c.decimals);
    // Label, value, "+/-", step, gap and unit. The indices below depend on this order, so the
    // count is asserted first.
    ASSERT_EQ(line.Items().size(), 6u);
    EXPECT_EQ(line.Items()[1].text, c.text) << c.decimals;
    EXPECT_EQ(line.Items()[3].text, c.step) << c.decimals;
    EXPECT_EQ(line.Items()[5].text, "bar");
  }
}

TEST(HousekeepingViewTest, SensorPagePlacesEverySensorAndHeading) {
  // The full tables: 36 sensors and a calibration row for each gauge, so nothing on the page
  // should call for a note.
  SensorTable sensors = hktest::MakeSensorTable();
  const DisplayList page = BuildSensorPage(sensors, hktest::MakePressureTable());
  struct Heading {
    double x, y;
    const char* text;
  };
  const Heading headings[] = {{0, 0, "Reactors"},
                              {0, 2800, "Vorlan Valves"},
                              {0, 4200, "Heaters"},
                              {3200, 600, "Pressure Sensors"},
                              {3200, 2200, "Ion trap"},
                              {3200, 3200, "Supply rails"},
                              {3200, 4400, "Docking Station Position"}};
  // Headings use the same grid as the sensors, 200 to a line with the right column starting at
  // 3200, but they sit at the column edge without the 100 indent of a label.
  for (const Heading& h : headings) EXPECT_EQ(TextAt(page, h.x, h.y), h.text);

  // (sensor, line, column)
  const int placed[][3] = {
      {1, 1, 0},   {9, 9, 0},   {27, 10, 0}, {10, 11, 0}, {20, 12, 0}, {11, 15, 0}, {15, 19, 0},
      {16, 22, 0}, {19, 25, 0}, {21, 26, 0}, {28, 1, 1},  {22, 4, 1},  {26, 8, 1},  {31, 12, 1},
      {30, 13, 1}, {36, 14, 1}, {33, 17, 1}, {35, 18, 1}, {32, 19, 1}, {34, 20, 1}, {29, 23, 1}};
  for (const auto& p : placed) {
    EXPECT_EQ(TextAt(page, 3200 * p[2] + 100, 200 * p[1]), SensorLabel(p[0])) << p[0];
    const DisplayItem* value = ItemAt(page, 3200 * p[2] + 1800, 200 * p[1]);
    // The value's text is not checked here, only that it exists and is right-anchored. The
    // assertion must come first, as the pointer is followed on the next line.
    ASSERT_NE(value, nullptr) << p[0];
    EXPECT_EQ(value->anchor, Anchor::Right);
  }
  int labels = 0;
  // The table above places 21 of the 36 sensors; this count makes sure that the others are drawn
  // as well. A sensor adds at most 1, however often its label appears.
  for (int s = 1; s <= 36; ++s) labels += page.FindText(SensorLabel(s)) != nullptr;
  EXPECT_EQ(labels, 36);
  EXPECT_FALSE(Contains(page, "expected")) << "a full table needs no note";
}

// A short sensor table or pressure table draws what exists and says so.
TEST(HousekeepingViewTest, ShortTablesDrawWhatExistsWithANote) {
  struct Case {
    // Sizes the test state is built with; the other fixtures use the full tables.
    int sensors, pressureRows;
    const char* sensorNote;  // fragment, or "" for none
    bool ad590Note, pressureNote;
  };
  // 20 sensors leave out the AD590 and the gauges, so the cold-junction note appears. With no
  // sensors and no pressure rows there is no gauge to convert, and the calibration note is not
  // expected even though that table is empty.
  const Case cases[] = {{30, 3, "holds 30 sensors", false, true},
                        {20, 5, "holds 20 sensors", true, false},
                        {36, 0, "", false, true},
                        {0, 0, "holds 0 sensors", true, false}};
  sim::LanderFile file(282);
  file.Add(HousekeepingPacket(2, 1, 1, 1, 0, 0));
  const std::string path = hktest::TempPath("short.dat");
  ASSERT_TRUE(file.Write(path));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensors);
    // A new session for each case, because table sizes are fixed when the state is made; the
    // packet file is shared.
    Session state = hktest::MakeState(c.sensors, c.pressureRows);
    hktest::LoadInto(state, path, FileFormat::CSS);
    const HousekeepingSnapshot snap = Update_Sensor_readings(state, 1);
    ASSERT_TRUE(snap.valid);
    for (int s = 1; s <= 36; ++s) {
      // A short table keeps its first sensors, so exactly the labels 1 to c.sensors may appear.
      EXPECT_EQ(snap.Page.FindText(SensorLabel(s)) != nullptr, s <= c.sensors) << s;
    }
    EXPECT_EQ(Contains(snap.Page, c.sensorNote), true);
    // For the empty fragment the check above is true for any page with a text, so the absence of
    // the note needs this check of its own.
    if (*c.sensorNote == 0) {
      EXPECT_FALSE(Contains(snap.Page, "The sensor table"));
    }
    EXPECT_EQ(Contains(snap.Page, "AD590"), c.ad590Note);
    EXPECT_EQ(Contains(snap.Page, "pressure calibration table"), c.pressureNote);
    for (const DisplayItem& item : snap.Page.Items()) {
      // The notes start at y 5600, below the last sensor line, number 26 at 5200.
      if (item.y >= 5600) {
        EXPECT_EQ(item.color, kRed) << item.text;
      }
    }
    // Gauge 26 needs the fifth calibration row, so it must be in the sensor table while fewer than
    // five rows exist. In the case of 30 sensors and 3 rows it is drawn with the invalid value and
    // not left out.
    if (c.sensors >= 26 && c.pressureRows < 5) {
      // Gauge 26 has no calibration row: the conversion's invalid value.
      EXPECT_EQ(TextAt(snap.Page, 5000, 1600), "-999.00");
    }
  }
}

TEST(HousekeepingViewTest, ModeBytesAndTexts) {
  struct Case {
    std::uint8_t mode, hi, lo;
    const char* label;
    const char* line;
  };
  // The high byte of the line is held at 127: 128 and 5 give 127 * 256 + 5 = 32517, and 255 and 0
  // give 32512. Below that it counts as it is: 1 and 2 give 258. A mode without a name keeps its
  // number and reads "Unknown".
  const Case cases[] = {{255, 128, 5, "255  -  Safe", "32517"},
                        {17, 127, 255, "17  -  Unknown", "32767"},
                        {12, 255, 0, "12  -  Ice Core Analysis(HTO)", "32512"},
                        {3, 1, 2, "3  -  Cruise Phase", "258"}};
  for (const Case& c : cases) {
    const ModeData m = ModeFromBytes(c.mode, c.hi, c.lo);
    EXPECT_EQ(ModeLabelText(m), c.label);
    EXPECT_EQ(LineLabelText(m), c.line);
  }
  // An unset ModeData gives the blank text around the dash, not "0  -  Standby", so a mode that
  // was not read can be told from mode 0. The line has no such distinction and shows 0 in both
  // cases.
  EXPECT_EQ(ModeLabelText(ModeData{}), "  -  ");
  EXPECT_EQ(LineLabelText(ModeData{}), "0");
  EXPECT_EQ(OperatingModeText(16), "Additional Science");
  EXPECT_EQ(OperatingModeText(15), "Ice Core Analysis(MTO)");
  // 16 has a name while 17 and 254 do not, so the named modes end at 16 apart from 255.
  EXPECT_EQ(OperatingModeText(254), "Unknown");
}

TEST(HousekeepingViewTest, ConvertToHexPadsToFourDigits) {
  EXPECT_EQ(Convert_to_Hex(10), "000A");
  // The values sit on both sides of a digit boundary: 4095 is the last that needs a leading zero
  // and 4096 the first that fills four digits.
  EXPECT_EQ(Convert_to_Hex(255), "00FF");
  EXPECT_EQ(Convert_to_Hex(4095), "0FFF");
  EXPECT_EQ(Convert_to_Hex(4096), "1000");
  EXPECT_EQ(Convert_to_Hex(0xABCD), "ABCD");
}

TEST(HousekeepingViewTest, NoEntryOrMissingFileDrawsNothingAndNeverCrashes) {
  Session state = hktest::MakeState();
  // The store is still empty, so entry 1 does not exist; both calls have to report that through
  // their flags.
  EXPECT_FALSE(Update_Sensor_readings(state, 1).valid);
  EXPECT_FALSE(ReadHkRegisters(state, 1).ok);

  sim::LanderFile file(282);
  file.Add(CompleteWithRegisters(1));
  const std::string path = hktest::TempPath("gone.dat");
  ASSERT_TRUE(file.Write(path));
  hktest::LoadInto(state, path, FileFormat::CSS);
  // With one entry loaded, 0 and 2 are the numbers just outside the valid range of 1 to 1.
  EXPECT_FALSE(Update_Sensor_readings(state, 0).valid);
  EXPECT_FALSE(Update_Sensor_readings(state, 2).valid);
  // Removed only after loading: the store keeps the entry, but whatever goes back to the file now
  // fails to open it.
  std::remove(path.c_str());
  // The sensor page comes from the store; the mode and registers need the
  // file, and the register page says which file it could not read.
  const HousekeepingSnapshot snap = Update_Sensor_readings(state, 1);
  EXPECT_TRUE(snap.valid);
  // The blank text of an unset mode, although the packet was written with mode 3. The snapshot
  // stays valid, so validity does not promise that the mode was read.
  EXPECT_EQ(snap.ModeText, "  -  ");
  const DisplayList page = Show_HK_Extra(state, 1);
  EXPECT_TRUE(Contains(page, path));
  EXPECT_EQ(page.Items().front().color, kRed);
}

}  // namespace
}  // namespace taviron
