#include "core/viewers/housekeeping_display.h"

#include <cmath>

#include "core/calibration/conversion.h"
#include "core/display/number_format.h"
#include "core/limits/limit_marks.h"
#include "core/telemetry/operating_mode.h"
#include "core/telemetry/osk_file.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

namespace {

// Everything on both pages is drawn in blue.
constexpr Rgb kPageColour = kBlue;
// Notes about what the page cannot show.
constexpr Rgb kNoteColour = kRed;
// The lowest sensor line is 26, at y = 5200, so notes start two lines below it.
constexpr double kNoteTop = 5600;
constexpr double kLineHeight = 200;
constexpr double kColumnWidth = 3200;
// Applied with a minus sign to lift the degree "o", then with a plus sign to bring the "C" back to
// the baseline.
constexpr double kDegreeRaise = 40;
constexpr double kDegreeFontSize = 6;

// One sensor's place: line and column are multiplied by kLineHeight and kColumnWidth, and sensor
// is its number in the sensor table, which does not follow the drawing order.
struct PageLine {
  int line;
  int column;
  int sensor;
  int decimals;
};

// Where each sensor is drawn on the sensor page.
constexpr PageLine kSensorLines[] = {
    // Reactors
    {1, 0, 1, 0},
    {2, 0, 2, 0},
    {3, 0, 3, 0},
    {4, 0, 4, 0},
    {5, 0, 5, 0},
    {6, 0, 6, 0},
    {7, 0, 7, 0},
    {8, 0, 8, 0},
    {9, 0, 9, 0},
    {10, 0, 27, 0},
    {11, 0, 10, 0},
    {12, 0, 20, 0},
    // Valves
    {15, 0, 11, 1},
    {16, 0, 12, 1},
    {17, 0, 13, 1},
    {18, 0, 14, 1},
    {19, 0, 15, 1},
    // Heaters
    {22, 0, 16, 1},
    {23, 0, 17, 1},
    {24, 0, 18, 1},
    {25, 0, 19, 1},
    {26, 0, 21, 1},
    // AD590
    {1, 1, 28, 1},
    // Pressure sensors
    {4, 1, 22, 2},
    {5, 1, 23, 2},
    {6, 1, 24, 2},
    {7, 1, 25, 2},
    {8, 1, 26, 2},
    // Ion trap
    {12, 1, 31, 2},
    {13, 1, 30, 2},
    {14, 1, 36, 2},
    // Supply rails
    {17, 1, 33, 2},
    {18, 1, 35, 2},
    {19, 1, 32, 2},
    {20, 1, 34, 2},
    // Docking station
    {23, 1, 29, 2},
};

struct Heading {
  double x;
  double y;
  const char* text;
};

constexpr Heading kSensorHeadings[] = {
    {0, 0, "Reactors"},
    {0, 2800, "Vorlan Valves"},
    {0, 4200, "Heaters"},
    {3200, 600, "Pressure Sensors"},
    {3200, 2200, "Ion trap"},
    {3200, 3200, "Supply rails"},
    {3200, 4400, "Docking Station Position"},
};

// Register captions, index k = 1..16.
constexpr const char* kRegisterCaptions[kHkRegisterCount + 1] = {
    "",
    "Background task ",
    "Valve enable register    ",
    "Critical functions enable register    ",
    "PWM enable register    ",
    "DAC control",
    "Valve control",
    "CF control",
    "PWM control",
    "RIU status word  ",
    "Last service request word ",
    "Last service request word sent ",
    "Mode event sequence state",
    "Science data transmission state   ",
    "Current memory test address  ",
    "Number TC verify packets waiting transmission  ",
    "Number TC event packets waiting transmission ",
};

// Enable bit labels, bit 15 first.
constexpr const char* kValveBits[16] = {"VC",  "VB", "VA", "V16", "V15", "V14", "V13", "V11",
                                        "V10", "V9", "V8", "V7",  "V6",  "V4",  "V2",  "V1"};
constexpr const char* kPwmBits[16] = {"Oven",  "Pipe", "Ion", "Enc2", "Enc1", "GC", "R15", "R13",
                                      "R9/14", "R8",   "R7",  "R6",   "R5",   "R4", "R2",  "R1"};
// Runs parallel to kCriticalBitNumbers: label j belongs to bit number j, so both arrays must keep
// the same order. The other bits of the register are not drawn.
constexpr const char* kCriticalBits[5] = {"Ds Up", "Ds Dn", "HT", "SMA2", "SMA1"};
constexpr int kCriticalBitNumbers[5] = {6, 5, 4, 1, 0};

bool Bit(std::uint16_t word, int bit) { return ((word >> bit) & 1) != 0; }

std::string EnableState(bool on) { return on ? " En" : "  - "; }

// The hex digits continue from the end of the caption, so the spaces at the end of a caption set
// the gap before them.
void CaptionWithHex(DisplayList& page, double x, double y, int k, std::uint16_t word) {
  page.Text(x, y, kRegisterCaptions[k], kPageColour);
  page.ContinueText(Convert_to_Hex(word), kPageColour);
}

// Sixteen enable bits in two rows of eight: labels on the rows given, states
// 200 twips below each label.
void EnableBits(DisplayList& page, const char* const* labels, std::uint16_t word, double row1,
                double row2) {
  // Label j shows bit 16 - j: j = 1 is bit 15 at x = 600, and j = 9 is bit 7, back at x = 600 on
  // the second row.
  for (int j = 1; j <= 16; ++j) {
    const double x = j <= 8 ? 600.0 * j : 600.0 * j - 4800.0;
    const double y = j <= 8 ? row1 : row2;
    page.Text(x, y, labels[j - 1], kPageColour);
    page.Text(x, y + 200, EnableState(Bit(word, 16 - j)), kPageColour);
  }
}

// Most significant bit first, with a space after each digit: 0x8001 begins with "1 0 " and ends
// with "0 1 ".
std::string BinaryText(std::uint16_t word) {
  std::string text;
  for (int bit = 15; bit >= 0; --bit) text += Bit(word, bit) ? "1 " : "0 ";
  return text;
}

void StatusWord(DisplayList& page, double captionX, double hexX, double y, int k,
                std::uint16_t word) {
  page.Text(captionX, y, kRegisterCaptions[k], kPageColour);
  page.Text(hexX, y, Convert_to_Hex(word), kPageColour);
}

}  // namespace

// ---------------------------------------------------------------------------

std::string_view OperatingModeText(int code) {
  // An empty name is how the lookup reports an unknown code.
  const std::string_view name = OperatingModeName(code, ModeSpelling::Housekeeping);
  return name.empty() ? "Unknown" : name;
}

std::string Convert_to_Hex(std::uint16_t word) { return Hex4(word); }

ModeData ModeFromBytes(std::uint8_t mode, std::uint8_t lineHigh, std::uint8_t lineLow) {
  ModeData m;
  m.read = true;
  m.OperatingMode = mode;
  m.ModeText = std::string(OperatingModeText(mode));
  // Capping the high byte keeps the line within a signed 16-bit range: bytes 200 and 5 give 127 *
  // 256 + 5 = 32517, and the largest result is 32767.
  const int hi = lineHigh >= 128 ? 127 : lineHigh;
  m.ModeLine = hi * 256 + lineLow;
  return m;
}

ModeData LoadModeData(const Session& state, std::int64_t h) {
  // The mode of OSK packets is not read, nor that of a file that is not
  // the one read.
  if (!IsBinaryFormat(state.Format()) || !state.Store().HousekeepingList.Valid(h) ||
      !state.FileReadable()) {
    return {};
  }
  const PacketEntry& e = state.Store().HousekeepingList[h];
  PacketReader reader = OpenPacketReader(state);
  if (!reader.IsOpen()) return {};
  return ModeFromBytes(reader.Byte(e, kHkOperatingModeByte), reader.Byte(e, kHkModeLineHighByte),
                       reader.Byte(e, kHkModeLineLowByte));
}

std::string ModeLabelText(const ModeData& mode) {
  if (!mode.read) return "  -  ";
  return Dec(mode.OperatingMode) + "  -  " + mode.ModeText;
}

std::string LineLabelText(const ModeData& mode) { return Dec(mode.read ? mode.ModeLine : 0); }

// ---------------------------------------------------------------------------

double ConvertHousekeepingReadings(const Session& state, std::int64_t h, SensorTable& readings) {
  const ConvertedReadings& converted = state.Readings();
  // The whole table is copied first so that labels and other fields not set below carry over; the
  // loop then overwrites only the reading fields.
  readings = converted.Sensors();
  // Fetched once, before the loop, because the conversion of every sensor receives this byte for
  // its cold-junction correction.
  const std::uint8_t ad590 = state.Store().SensorBytes.Get(kAd590Sensor, h);
  for (int s = 1; s <= readings.Count(); ++s) {
    const SensorReading r = converted.Reading(s, state.Store().SensorBytes.Get(s, h), ad590, true);
    SensorRecord& rec = readings[s];
    rec.RawReading = r.RawReading;
    rec.VoltageLow = r.VoltageLow;
    rec.VoltageHigh = r.VoltageHigh;
    rec.Value = r.Value;
    rec.ValueHigh = r.ValueHigh;
    rec.Units = r.Units;
  }
  // The AD590 sensor of the same packet gives the cold-junction temperature.
  return converted.ColdJunctionEmf(ad590) / 1000000.0;
}

void xPrint_Line(DisplayList& page, const SensorRecord& sensor, int line, int column, int decimals,
                 LimitState state) {
  if (decimals < 0) decimals = 0;
  if (decimals > 3) decimals = 3;
  const double left = kColumnWidth * column;
  const double y = kLineHeight * line;
  const std::string value = FormatFixed(sensor.Value, decimals);
  const std::string step = FormatFixed(std::fabs(sensor.Value - sensor.ValueHigh), decimals);
  const LimitMark mark = LimitStateMark(state, kPageColour);
  page.Text(left + 100, y, sensor.Label, kPageColour);
  page.Text(left + 1800, y, value, mark.text, Anchor::Right).background = mark.background;
  page.ContinueText("  +/-  ", kPageColour);
  page.ContinueText(step, kPageColour);
  page.ContinueText("  ", kPageColour);
  if (sensor.Units == kUnitsCelsius) {
    page.ContinueText("o", kPageColour, -kDegreeRaise, kDegreeFontSize);
    page.ContinueText("C", kPageColour, kDegreeRaise);
  } else if (!sensor.Units.empty()) {
    page.ContinueText(sensor.Units, kPageColour);
  }
  if (!mark.word.empty()) {
    page.ContinueText(" ", kPageColour);
    page.ContinueText(" " + std::string(mark.word) + " ", mark.text).background = mark.background;
  }
}

void xPrint_Line(DisplayList& page, const SensorTable& sensors, int line, int column, int sensor,
                 int decimals, LimitState state) {
  if (!sensors.Valid(sensor)) return;
  xPrint_Line(page, sensors[sensor], line, column, decimals, state);
}

SensorPageStates LimitStatesAt(const Session& state, std::int64_t h) {
  SensorPageStates states(static_cast<size_t>(kHkPageSensors) + 1, LimitState::GREEN);
  for (const SensorLimitStatus& s : state.Monitor().Sensors()) {
    if (s.sensor < 1) continue;
    if (static_cast<size_t>(s.sensor) >= states.size()) {
      states.resize(static_cast<size_t>(s.sensor) + 1, LimitState::GREEN);
    }
    states[static_cast<size_t>(s.sensor)] = state.Monitor().StateAt(s.sensor, h);
  }
  return states;
}

int HousekeepingDecimals(int sensor) {
  for (const PageLine& l : kSensorLines) {
    if (l.sensor == sensor) return l.decimals;
  }
  return 2;
}

DisplayList BuildSensorPage(const SensorTable& sensors, const PressureCalibrationTable& pressure,
                            const SensorPageStates& states) {
  DisplayList page;
  for (const Heading& h : kSensorHeadings) page.Text(h.x, h.y, h.text, kPageColour);
  for (const PageLine& l : kSensorLines) {
    const auto at = static_cast<size_t>(l.sensor);
    xPrint_Line(page, sensors, l.line, l.column, l.sensor, l.decimals,
                at < states.size() ? states[at] : LimitState::GREEN);
  }

  double noteY = kNoteTop;
  auto note = [&](const std::string& text) {
    page.Text(0, noteY, text, kNoteColour);
    noteY += kLineHeight;
  };
  const int count = sensors.Count();
  if (count < kHkPageSensors) {
    note("The sensor table holds " + Dec(count) + " sensors; " + Dec(kHkPageSensors) +
         " are expected: sensors " + Dec(count + 1) + " to " + Dec(kHkPageSensors) +
         " are not shown.");
    if (count < kAd590Sensor) {
      note(
          "Without the AD590 sensor (28) the thermocouples are not corrected for the cold "
          "junction.");
    }
  }
  if (pressure.Count() < kHkPagePressureRows && count >= kPressureGaugeFirst) {
    note("The pressure calibration table holds " + Dec(pressure.Count()) + " rows; " +
         Dec(kHkPagePressureRows) + " are expected: gauges without a row show " +
         FormatFixed(kPressureInvalid, 0) + ".");
  }
  return page;
}

// ---------------------------------------------------------------------------

HkRegisterRead ReadHkRegisters(const Session& state, std::int64_t h) {
  HkRegisterRead out;
  if (!state.Store().HousekeepingList.Valid(h)) {
    out.error = "There is no housekeeping packet " + Dec(h) + ".";
    return out;
  }
  if (state.DataFileName().empty()) {
    out.error = "No telemetry file is loaded.";
    return out;
  }
  if (!state.FileReadable()) {
    out.error = LoadedFileNotice(state);
    return out;
  }
  PacketReader reader = OpenPacketReader(state);
  if (!reader.IsOpen()) {
    out.error = "The file " + state.DataFileName() + " could not be opened.";
    return out;
  }
  const PacketEntry& e = state.Store().HousekeepingList[h];
  for (int k = 1; k <= kHkRegisterCount; ++k) {
    out.registers[static_cast<size_t>(k)] = reader.Word(e, HkRegisterOffset(k));
  }
  out.ok = true;
  return out;
}

// A register's number also selects its caption, so kRegisterCaptions and the calls below must
// agree. Positions are fixed twips, and the page makes no check of the words themselves.
DisplayList BuildRegisterPage(const HkRegisters& r) {
  DisplayList page;
  // Valve enable register.
  CaptionWithHex(page, 0, 0, 2, r[2]);
  EnableBits(page, kValveBits, r[2], 200, 600);

  // Critical functions enable register.
  CaptionWithHex(page, 0, 1200, 3, r[3]);
  for (int j = 1; j <= 5; ++j) {
    // Labels are 1000 twips apart, from x = 600 to x = 4600.
    const double x = 1000.0 * j - 400.0;
    page.Text(x, 1400, kCriticalBits[j - 1], kPageColour);
    page.Text(x, 1600, EnableState(Bit(r[3], kCriticalBitNumbers[j - 1])), kPageColour);
  }

  // PWM enable register.
  CaptionWithHex(page, 0, 2000, 4, r[4]);
  EnableBits(page, kPwmBits, r[4], 2200, 2600);

  // Control registers.
  page.Text(0, 3200, "Control Register Contents:         Word(Hex)                  Binary",
            kPageColour);
  // Rows 1 to 4 show registers 5 to 8, at y = 3400 to 4000, under the columns named in the heading
  // above.
  for (int row = 1; row <= 4; ++row) {
    const double y = 3200.0 + 200.0 * row;
    const std::uint16_t word = r[static_cast<size_t>(row + 4)];
    page.Text(500, y, kRegisterCaptions[row + 4], kPageColour);
    page.Text(2500, y, Convert_to_Hex(word), kPageColour);
    page.Text(3500, y, BinaryText(word), kPageColour);
  }

  // Status words.
  StatusWord(page, 0, 2400, 4400, 1, r[1]);
  StatusWord(page, 3300, 5700, 4400, 9, r[9]);
  StatusWord(page, 0, 2400, 4600, 12, r[12]);
  StatusWord(page, 3300, 5700, 4600, 10, r[10]);
  StatusWord(page, 0, 2400, 4800, 13, r[13]);
  StatusWord(page, 3300, 5700, 4800, 11, r[11]);
  StatusWord(page, 0, 2400, 5000, 14, r[14]);
  // Registers 15 and 16 have longer captions, so their hex digits start further right, at 3500
  // instead of 2400.
  StatusWord(page, 0, 3500, 5200, 15, r[15]);
  StatusWord(page, 0, 3500, 5400, 16, r[16]);
  return page;
}

// ---------------------------------------------------------------------------

HousekeepingSnapshot Update_Sensor_readings(const Session& state, std::int64_t h) {
  HousekeepingSnapshot snap;
  const EntryList& list = state.Store().HousekeepingList;
  if (!list.Valid(h)) return snap;
  const PacketEntry& e = list[h];
  snap.valid = true;
  snap.PacketTypeText = "Packet type - " + std::string(e.KindLabel());
  snap.PacketNumberText = Dec(h);
  snap.SequenceCountText = Dec(e.SequenceCount);
  snap.LanderTimeText = state.LanderTimeText(e.LanderTime);
  snap.HousekeepingCountText = Dec(list.Count());
  snap.RegisterPageAvailable = e.Kind == PacketKind::Complete;

  snap.ColdJunctionVoltage = ConvertHousekeepingReadings(state, h, snap.Readings);
  snap.Page = BuildSensorPage(snap.Readings, state.Pressure(), LimitStatesAt(state, h));

  if (IsBinaryFormat(state.Format())) snap.Mode = LoadModeData(state, h);
  snap.ModeText = ModeLabelText(snap.Mode);
  snap.LineText = LineLabelText(snap.Mode);
  return snap;
}

// The packet kind is not tested here; RegisterPageAvailable in the snapshot tells whether the
// entry is a complete packet.
DisplayList Show_HK_Extra(const Session& state, std::int64_t h) {
  const HkRegisterRead read = ReadHkRegisters(state, h);
  if (read.ok) return BuildRegisterPage(read.registers);
  DisplayList page;
  page.Text(0, 0, "The registers of housekeeping packet " + Dec(h) + " cannot be shown.",
            kNoteColour);
  page.Text(0, kLineHeight, read.error, kNoteColour);
  return page;
}

}  // namespace taviron
