#pragma once

// What the auxiliary data window shows for one auxiliary data packet: the
// packet's readings (lander time, channel identifier and ADC word each) and
// the reading table with every reading's sensor label, converted value,
// units and ADC voltage.  Thermocouple readings are corrected with the
// cold-junction EMF set in the AD590 dialog.  The packet layout is
// auxiliary_layout.h.

#include <cstdint>
#include <string>
#include <vector>

#include "core/calibration/config_tables.h"
#include "core/calibration/conversion.h"
#include "core/display/display_list.h"
#include "core/shell/session.h"
#include "core/viewers/auxiliary_layout.h"

namespace taviron {

inline constexpr const char* kAuxColdJunctionNote =
    "N.B. Housekeeping data is not used to compensate for the effect of the cold junction";

// The readings of one packet.
struct AuxiliaryPacket {
  bool read = false;           // false: the packet's bytes could not be read
  std::string error;           // names the file when it could not be read
  std::int64_t Announced = 0;  // N as the packet gives it
  // The readings read: the first min(N, 29).
  std::vector<AuxiliaryReading> Readings;
  bool Truncated() const { return Announced > kMaxAuxReadings; }
};

// The ScienceList numbers of the auxiliary data entries, in file order
// (index 0 unused, like the store's lists).
std::vector<std::int64_t> BuildAuxiliaryList(const PacketStore& store);
// The position (1-based) in `list` of science entry `scienceIndex`; 0 when
// it is not an auxiliary data entry.
std::int64_t AuxiliaryListPosition(const std::vector<std::int64_t>& list,
                                   std::int64_t scienceIndex);

// The readings of science entry `scienceIndex` of the loaded file, read
// with the packet reader: with Get_Word at FilePosition + offset in a binary
// file (Load_Lander_Data), from the entry's own record in an OSK file
// (Load_OSK_Data).
AuxiliaryPacket LoadAuxiliaryPacket(const Session& state, std::int64_t scienceIndex);

// One row of the reading table.
struct AuxiliaryRow {
  int Sensor = 0;     // 0: the channel matches no sensor
  std::string Label;  // "" without a sensor
  bool Converted = false;
  double AdcVoltage = 0;  // rounded to five decimals, as shown
  double Value = 0;
  std::string Units;
};

// Converts one reading: ADC voltage (rounded to the five decimals shown),
// the cold-junction correction for thermocouples (ColdJunctionEmf in
// microvolts), then the sensor's rule.  A channel that matches no sensor
// is not converted.
AuxiliaryRow ConvertAuxiliaryReading(const AuxiliaryReading& reading,
                                     const ConversionTables& tables, double coldJunctionEmf);

// The reading table: headings, one row per reading and, for a packet that
// announces more readings than it can hold or that could not be read, a
// note.
DisplayList BuildAuxiliaryTable(const AuxiliaryPacket& packet, const ConversionTables& tables,
                                double coldJunctionEmf);

// The compensation temperature label: NTypeEmfToTemperature of the EMF,
// "0.00".
std::string CompensationTemperatureText(const ThermocoupleTable& table, double coldJunctionEmf);

// ---------------------------------------------------------------------------
// One redraw of the window at list position p.
struct AuxiliarySnapshot {
  bool valid = false;             // false: p selects no auxiliary data packet
  std::string AuxDataNumberText;  // p
  std::string SequenceCountText;
  std::string LanderTimeText;
  std::string ReadingCountText;  // N as announced
  AuxiliaryPacket Packet;
  DisplayList Table;  // the headings alone when nothing is valid
};

// Update_Auxiliary_Packet_Info: loads and draws the packet at position p of
// `list`.
AuxiliarySnapshot Update_Auxiliary_Packet_Info(const Session& state,
                                               const std::vector<std::int64_t>& list,
                                               std::int64_t p);

}  // namespace taviron
