#pragma once

// What the housekeeping window shows for one housekeeping packet: the
// header facts, the operating mode, the sensor page (every sensor converted
// to engineering units with the size of one reading step) and the register
// page of a complete packet.  Pages are display lists in twips; the window
// only renders them.  This is also the one definition of the housekeeping
// packet layout (mode byte, line word, register words).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration/config_tables.h"
#include "core/display/display_list.h"
#include "core/shell/session.h"

namespace taviron {

// ---------------------------------------------------------------------------
// Packet layout (packet bytes from the first byte of the packet).
inline constexpr int kHkOperatingModeByte = 18;
inline constexpr int kHkModeLineHighByte = 20;
inline constexpr int kHkModeLineLowByte = 21;
inline constexpr int kHkRegisterCount = 16;
// Register k (1..16) is the word at packet bytes 62 + 2k, 63 + 2k.
inline constexpr int HkRegisterOffset(int k) { return 62 + 2 * k; }

// Number of sensors and pressure calibration rows the page is laid out for.
inline constexpr int kHkPageSensors = 36;
inline constexpr int kHkPagePressureRows = 5;

// Text of an operating mode code ("Unknown" for codes without a name).
std::string_view OperatingModeText(int code);

// Four upper-case hexadecimal digits, zero-padded ("000A", "1000").
std::string Convert_to_Hex(std::uint16_t word);

// ---------------------------------------------------------------------------
// Operating mode and line of one packet.
struct ModeData {
  bool read = false;  // false for OSK files and entries without file bytes
  int OperatingMode = 0;
  std::string ModeText;
  std::int32_t ModeLine = 0;
};

// The mode from the three packet bytes: a line high byte of 128 or more
// counts as 127.
ModeData ModeFromBytes(std::uint8_t mode, std::uint8_t lineHigh, std::uint8_t lineLow);

// Load_Mode_Data: reads the mode and line bytes of housekeeping entry h from
// the loaded binary file (opened for this read only).  OSK files and
// invalid entries give a ModeData that is not read.
ModeData LoadModeData(const Session& state, std::int64_t h);

// "<code>  -  <text>", or "  -  " alone when nothing was read.
std::string ModeLabelText(const ModeData& mode);
// The line as decimal text; "0" when nothing was read.
std::string LineLabelText(const ModeData& mode);

// ---------------------------------------------------------------------------
// Sensor readings.

// Steps 3-5 of a sensor page: the readings of every sensor in housekeeping
// entry h from the session's converted readings (RawReading, the voltage
// pair, Value, ValueHigh, Units), the thermocouples compensated for the cold
// junction measured by the AD590 sensor of the same packet, into `readings`
// (a copy of the sensor table; the session's table is never written).
// Returns the cold-junction voltage (EMF in volts; 0 without an AD590
// sensor).
double ConvertHousekeepingReadings(const Session& state, std::int64_t h, SensorTable& readings);

// Draws one sensor line: label at x = 3200 col + 100, value right-aligned at
// 3200 col + 1800, then "  +/-  ", the step, "  " and the units ("oC" as a
// raised "o" and a "C").  The line is at y = 200 line.  `decimals` 0..3.
void xPrint_Line(DisplayList& page, const SensorRecord& sensor, int line, int column, int decimals);
// The same for sensor number s of the table (nothing when s is not in it).
void xPrint_Line(DisplayList& page, const SensorTable& sensors, int line, int column, int sensor,
                 int decimals);

// The sensor page from the converted readings in `sensors`.  Sensors that
// the table does not hold are left out and a note says so; so does a
// pressure table with fewer than five rows.
DisplayList BuildSensorPage(const SensorTable& sensors, const PressureCalibrationTable& pressure);

// ---------------------------------------------------------------------------
// Register page.

// Registers 1..16 (index 0 unused).
using HkRegisters = std::array<std::uint16_t, kHkRegisterCount + 1>;

struct HkRegisterRead {
  bool ok = false;
  std::string error;  // names the file when it could not be read
  HkRegisters registers{};
};

// Reads the sixteen register words of housekeeping entry h: with Get_Word
// at FilePosition + 62 + 2k for binary files, from the words of the entry's
// OSK record (value Int(f/2) + 9 of packet byte f) for OSK files.
HkRegisterRead ReadHkRegisters(const Session& state, std::int64_t h);

// Show_HK_Extra's drawing: enable bits, control registers in hex and binary,
// status words.
DisplayList BuildRegisterPage(const HkRegisters& registers);

// ---------------------------------------------------------------------------
// One redraw of the window.
struct HousekeepingSnapshot {
  bool valid = false;            // false: no such entry, nothing is drawn
  std::string PacketTypeText;    // "Packet type - " + kind label
  std::string PacketNumberText;  // h
  std::string SequenceCountText;
  std::string LanderTimeText;
  std::string HousekeepingCountText;
  bool RegisterPageAvailable = false;  // the packet is a complete one
  ModeData Mode;
  std::string ModeText;  // the mode label
  std::string LineText;  // the line label
  double ColdJunctionVoltage = 0;
  // The sensor table with the reading fields of this entry filled in.
  SensorTable Readings;
  DisplayList Page;
};

// Update_Sensor_readings for entry h: header texts, the converted readings,
// the sensor page and the mode.
HousekeepingSnapshot Update_Sensor_readings(const Session& state, std::int64_t h);

// Show_HK_Extra for entry h: the register page, or a page with a note when
// the packet's registers cannot be read.
DisplayList Show_HK_Extra(const Session& state, std::int64_t h);

}  // namespace taviron
