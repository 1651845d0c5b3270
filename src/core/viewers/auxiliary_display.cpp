#include "core/viewers/auxiliary_display.h"

#include <algorithm>
#include <charconv>

#include "core/display/number_format.h"
#include "core/telemetry/osk_file.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

namespace {

constexpr double kHeadingY = 50;
constexpr double kDegreeFontSize = 6;
constexpr Rgb kNoteColour = kRed;

// Rows are 1-based: row 1 lies at 420, clear of the headings at 50, and row 30 at 6800.
double RowY(int j) { return 220.0 * j + 200.0; }

// The number a fixed-pattern text stands for (the text is always plain
// decimal, whatever the locale).
double ParseShown(const std::string& text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// Reads the readings of a packet through a word source (packet byte offset
// to word).
template <typename WordAt>
AuxiliaryPacket ReadReadings(WordAt word) {
  AuxiliaryPacket packet;
  packet.read = true;
  packet.Announced = word(kAuxReadingCountByte);
  const int n = AuxReadingsRead(packet.Announced);
  packet.Readings.reserve(static_cast<size_t>(n));
  for (int j = 1; j <= n; ++j) packet.Readings.push_back(ReadAuxiliaryReading(word, j));
  return packet;
}

}  // namespace

std::vector<std::int64_t> BuildAuxiliaryList(const PacketStore& store) {
  // The unused slot 0 makes positions 1-based, so an empty list still has size 1.
  std::vector<std::int64_t> list(1, 0);
  const EntryList& science = store.ScienceList;
  for (std::int64_t k = 1; k <= science.Count(); ++k) {
    if (science[k].Kind == PacketKind::AuxiliaryData) list.push_back(k);
  }
  return list;
}

std::int64_t AuxiliaryListPosition(const std::vector<std::int64_t>& list,
                                   std::int64_t scienceIndex) {
  // Starts at 1 so that the filler in slot 0 cannot match a science index of 0.
  for (size_t p = 1; p < list.size(); ++p) {
    if (list[p] == scienceIndex) return static_cast<std::int64_t>(p);
  }
  return 0;
}

AuxiliaryPacket LoadAuxiliaryPacket(const Session& state, std::int64_t scienceIndex) {
  AuxiliaryPacket packet;
  // The index is checked first because the entry is fetched with it further down. Each early
  // return leaves `read` false and a text that the table shows in place of rows.
  if (!state.Store().ScienceList.Valid(scienceIndex)) {
    packet.error = "There is no science packet " + Dec(scienceIndex) + ".";
    return packet;
  }
  if (state.DataFileName().empty()) {
    packet.error = "No telemetry file is loaded.";
    return packet;
  }
  PacketReader reader = OpenPacketReader(state);
  if (!reader.IsOpen()) {
    packet.error = "The file " + state.DataFileName() + " could not be opened.";
    return packet;
  }
  const PacketEntry& entry = state.Store().ScienceList[scienceIndex];
  // The reader and the entry are captured by reference; both outlive the call, as the words are
  // fetched before it returns.
  return ReadReadings([&](int offset) { return reader.Word(entry, offset); });
}

AuxiliaryRow ConvertAuxiliaryReading(const AuxiliaryReading& reading,
                                     const ConversionTables& tables, double coldJunctionEmf) {
  AuxiliaryRow row;
  // Formatting and parsing back makes the conversion start from exactly the digits the table
  // prints, so a reader can recompute the value from the row.
  row.AdcVoltage = ParseShown(FormatFixed(ADC_Voltage(reading.Word), 5));
  // Returning here or at the next check leaves Converted false but keeps the voltage, which is
  // shown for unknown channels too.
  if (tables.sensors == nullptr) return row;
  row.Sensor = Get_Sensor_ID(*tables.sensors, reading.ChannelId);
  if (row.Sensor == 0) return row;
  row.Label = (*tables.sensors)[row.Sensor].Label;
  double v = row.AdcVoltage;
  // An EMF of 1000 adds 0.1. The sum goes into `v` only, so the ADC voltage column shows the
  // uncorrected figure.
  if (IsThermocoupleSensor(row.Sensor)) v = v + coldJunctionEmf / 10000.0;
  // Every row starts without units, so a sensor without a rule shows none
  // rather than those of the row above.
  ConvertSensorVoltage(tables, row.Sensor, v, row.Value, row.Units);
  row.Converted = true;
  return row;
}

DisplayList BuildAuxiliaryTable(const AuxiliaryPacket& packet, const ConversionTables& tables,
                                double coldJunctionEmf) {
  DisplayList table;
  table.Text(0, kHeadingY, "Component");
  table.Text(1500, kHeadingY, "Reading");
  table.Text(2300, kHeadingY, "Units");
  table.Text(2900, kHeadingY, "Lander time(s)");
  table.Text(4400, kHeadingY, "Chan. ID");
  table.Text(5300, kHeadingY, "Word");
  table.Text(6000, kHeadingY, "ADC Voltage(V)");

  if (!packet.read) {
    // A packet that was never loaded has no error text either, and gets the headings alone.
    if (!packet.error.empty()) table.Text(0, RowY(1), packet.error, kNoteColour);
    return table;
  }

  int j = 0;
  for (const AuxiliaryReading& reading : packet.Readings) {
    ++j;
    const double y = RowY(j);
    const AuxiliaryRow row = ConvertAuxiliaryReading(reading, tables, coldJunctionEmf);
    if (!row.Label.empty()) table.Text(0, y, row.Label);
    table.Text(4800, y, Dec(reading.ChannelId), kBlack, Anchor::Right);
    table.Text(5700, y, Dec(reading.Word), kBlack, Anchor::Right);
    table.Text(3500, y, Dec(reading.LanderTime), kBlack, Anchor::Right);
    table.Text(6900, y, FormatFixed(row.AdcVoltage, 5), kBlack, Anchor::Right);
    // The raw columns are already drawn; an unconverted reading just leaves Reading and Units
    // blank.
    if (!row.Converted) continue;
    table.Text(2100, y, FormatFixed(row.Value, 2), kBlack, Anchor::Right);
    // The degree sign is a small "o" raised by 50, as y grows downwards, with the "C" set to its
    // right.
    if (row.Units == kUnitsCelsius) {
      table.Text(2300, y - 50, "o", kBlack, Anchor::Left, kDegreeFontSize);
      table.Text(2385, y, "C");
    } else if (!row.Units.empty()) {
      table.Text(2300, y, row.Units);
    }
  }
  if (packet.Truncated()) {
    // Row 30, directly below the last of the 29 rows a truncated packet fills.
    table.Text(0, RowY(kMaxAuxReadings + 1),
               "This packet announces " + Dec(packet.Announced) + " readings; only the first " +
                   Dec(kMaxAuxReadings) + " are shown.",
               kNoteColour);
  }
  return table;
}

std::string CompensationTemperatureText(const ThermocoupleTable& table, double coldJunctionEmf) {
  return FormatFixed(NTypeEmfToTemperature(table, coldJunctionEmf), 2);
}

AuxiliarySnapshot Update_Auxiliary_Packet_Info(const Session& state,
                                               const std::vector<std::int64_t>& list,
                                               std::int64_t p) {
  AuxiliarySnapshot snap;
  const ConversionTables tables = state.Tables();
  if (p < 1 || p >= static_cast<std::int64_t>(list.size()) ||
      !state.Store().ScienceList.Valid(list[static_cast<size_t>(p)])) {
    snap.Table = BuildAuxiliaryTable(snap.Packet, tables, state.ColdJunctionEmf());
    return snap;
  }
  const std::int64_t scienceIndex = list[static_cast<size_t>(p)];
  const PacketEntry& entry = state.Store().ScienceList[scienceIndex];
  snap.valid = true;
  snap.Packet = LoadAuxiliaryPacket(state, scienceIndex);
  snap.Table = BuildAuxiliaryTable(snap.Packet, tables, state.ColdJunctionEmf());
  snap.AuxDataNumberText = Dec(p);
  snap.SequenceCountText = Dec(entry.SequenceCount);
  snap.LanderTimeText = state.LanderTimeText(entry.LanderTime);
  snap.ReadingCountText = Dec(snap.Packet.Announced);
  return snap;
}

}  // namespace taviron
