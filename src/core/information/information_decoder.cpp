/*
 * Turns the words of an information packet into up to five coloured text lines, plus a listing for
 * memory dumps and checksum reports. Translate_Information picks a Decoder method by packet kind,
 * and that method writes into the one InformationDecoding the Decoder refers to. The methods do
 * not check the packet's length, because a word beyond its end reads as 0 and "0000". Limit
 * readings go on through get_line_result, which takes a raw word to a voltage and then to a value
 * with units. DecodedTextDisplay places the finished lines for drawing.
 */
#include "core/information/information_decoder.h"

#include "core/display/number_format.h"
#include "core/information/memory_listing.h"
#include "core/telemetry/operating_mode.h"

namespace taviron {

namespace {

// The words and lines of one decoding.
class Decoder {
 public:
  // Keeps references only, so the words, the tables and the output must outlive the Decoder.
  // Translate_Information meets this by holding all three for the whole call.
  Decoder(const InformationWords& words, const ConversionTables& tables, InformationDecoding& out)
      : words_(words), tables_(tables), out_(out) {}

  std::uint16_t W(int k) const { return words_.Word(k); }
  const std::string& H(int k) const { return words_.Hex(k); }
  // Lines are numbered from 1, so L(1) is lines[0]. n must be 1..5, as the index is not checked
  // here.
  DecodedLine& L(int n) { return out_.lines[static_cast<size_t>(n - 1)]; }
  // Called before any text is set. Assigning only .text afterwards keeps the red, while assigning
  // a whole DecodedLine replaces the colour too.
  void AllRed() {
    for (auto& l : out_.lines) l.color = kRed;
  }

  void AcceptanceSuccess();
  void AcceptanceFailure();
  void NormalProgressEvent();
  void WarningAnomalousEvent();
  void LimitEvent(std::uint16_t event);
  void MemoryDump();
  void MemoryChecksum();

 private:
  const InformationWords& words_;
  const ConversionTables& tables_;
  InformationDecoding& out_;
};

// Name of a telecommand by type and sub-type ("" when not known).
std::string TelecommandName(int type, int subtype) {
  switch (type) {
    case 6:
      if (subtype == 2) return "Load memory";
      if (subtype == 5) return "Dump memory";
      if (subtype == 9) return "Check memory";
      return "";
    case 17:
      return subtype == 17 ? "Connection test" : "";
    case 193:
      // For this type the sub-type is the operating mode number, so the name comes from the mode
      // table in its telecommand spelling.
      return std::string(OperatingModeName(subtype, ModeSpelling::Telecommand));
    case 194:
      return subtype == 1 ? "Hazardous Function" : "";
    case 195:
      return subtype == 1 ? "Parameter update" : "";
    default:
      return "";
  }
}

// Both values are shown as the raw hex of their words, without splitting them into fields. The
// lines keep their default black.
void Decoder::AcceptanceSuccess() {
  L(1).text = "Packet ID of accepted packet         " + H(9);
  L(2).text = "Sequence control accepted packet " + H(10);
}

void Decoder::AcceptanceFailure() {
  AllRed();
  L(1).text = "Packet ID of rejected packet         " + H(9);
  L(2).text = "Sequence control rejected packet " + H(10);
  const int type = W(12) / 256;
  const int subtype = W(12) - 256 * type;
  L(4).text = "TC type  " + Dec(type) + "    TC sub-type " + Dec(subtype) + "    -    " +
              TelecommandName(type, subtype);
  const std::uint16_t code = W(11);
  switch (code) {
    case 1:
      L(3).text = "Incomplete packet ";
      // The byte counts are written in decimal, whereas the checksums of the next case stay in
      // hex.
      L(5).text = Dec(W(13)) + " bytes in header, " + Dec(W(14)) + " bytes actually received";
      break;
    case 2:
      L(3).text = "Incorrect Checksum ";
      L(5).text = "Checksum received: " + H(13) + "  Calculated checksum: " + H(14);
      break;
    case 3:
      L(3).text = "Incorrect Application ID";
      break;
    case 4:
      L(3).text = "Invalid Command Code";
      break;
    case 5:
      L(3).text = "Not allowed in this mode/state";
      L(5).text = "Current operating mode or SD2 status " + Dec(W(13));
      break;
    case 6:
      L(3).text = "Packet data field inconsistent";
      L(5).text = "Further manual decoding necessary";
      break;
    default:
      L(3).text = "Error code, " + Dec(code) + ", not known";
      L(5).text = "You'll have to sort out what's happening";
      break;
  }
}

// W9 is the event identifier and the words from W10 on are its parameters, whose meaning changes
// with the event. Lines stay black except for the start-up anomaly text.
void Decoder::NormalProgressEvent() {
  const std::uint16_t event = W(9);
  switch (event) {
    case 55001: {
      L(1).text = "Taviron Power-on start";
      // A normal start needs W10 to be exactly 43520 and W11 to W27 all to be 0. The loop stops at
      // the first word that differs, and one such word is enough for the red text.
      bool clean = W(10) == 43520;
      for (int k = 11; k <= 27 && clean; ++k) clean = W(k) == 0;
      if (clean) {
        L(2).text = "Normal startup - no anomalies detected";
      } else {
        L(2).text =
            "Anomalies detected, there are lots of start-up parameters - use the TC/TM document";
        L(2).color = kRed;
      }
      L(3).text = "Selected RAM data page  " + Dec(W(28));
      L(4).text = "Selected RAM code page " + Dec(W(29));
      break;
    }
    case 55005: {
      L(1).text = "Operating mode selection";
      const int mode = W(10) / 256;
      L(2).text = "Current mode  " + Dec(mode) + " at line " + Dec(W(10) - 256 * mode);
      L(3).text = "Selected mode " + Dec(W(11) / 256);
      L(4).text = "Mode parameters   " + H(12) + "   " + H(13) + "   " + H(14);
      break;
    }
    case 55010:
      L(1).text = "SD2 Backup RAM Received";
      L(2).text = "SD2 status " + H(10);
      L(3).text = "Drill depth   " + H(11);
      L(4).text = "Carousel position " + H(12) + " Oven number " + H(13);
      break;
    case 55011:
      L(1).text = "Taviron Backup RAM Received";
      L(2).text = "Carousel use state " + H(10) + "         RF Calibration word" + H(11);
      L(3).text =
          "Docking station motor,     upper position " + H(12) + ",   lower position " + H(13);
      L(4).text = "Docking station sensor value,   docked " + H(14) + ",         undocked " + H(15);
      break;
    case 55103: {
      // The time is W10 * 256 + W11 seconds.
      L(1).text = "WGA memory check at " + Dec(std::int64_t{W(10)} * 256 + W(11)) + " seconds";
      // Adds the 19 words W14 to W32. They are unsigned and cannot cancel out, so the sum is above
      // 0 exactly when at least one word is not 0.
      std::int64_t sum = 0;
      for (int k = 14; k <= 32; ++k) sum += W(k);
      L(2).text =
          sum > 0 ? "Errors in WGA memory map detected" : "No errors in WGA memory map detected";
      break;
    }
    case 55107:
      L(1).text = "Mode " + Dec(W(10)) + " execution just completed";
      break;
    case 55113:
      L(1).text = "RF Calibration report";
      break;
    case 55114:
      L(1).text = "Docking station sensor data";
      break;
    default:
      L(1).text = "Unknown Event ID";
      L(2).text = "You're on you own for this one";
      break;
  }
}

// W10 is the sensor channel, W11 the reading, W12 the maximum and W13 the minimum. All three
// values go through the rule of the same channel, so they come out in the same units and can be
// compared. Without a sensor table the name falls back to "Unknown sensor", and the hex words are
// still shown.
void Decoder::LimitEvent(std::uint16_t event) {
  const std::uint16_t channel = W(10);
  const std::string name =
      tables_.sensors ? Get_Sensor_Name(*tables_.sensors, channel) : std::string("Unknown sensor");
  // Takes the number of a word, not a reading: value(11) converts the content of W11.
  auto value = [&](int k) { return get_line_result(tables_, channel, W(k)); };
  switch (event) {
    case kSafeLimitViolation:
      L(2).text = name + " reading exceeded safe limit";
      L(3).text = "Sensor ADC reading " + H(11) + "    -   " + value(11);
      L(4).text = "Maximum safe limit " + H(12) + "(hex)  -   " + value(12);
      L(5).text = "Minimum safe limit " + H(13) + "(hex)  -   " + value(13);
      break;
    case kOperatingLimitExcursion:
      L(2).text = name + " reading exceeded normal operating limit";
      L(3).text = "Sensor ADC reading " + H(11) + "(hex)    -   " + value(11);
      L(4).text = "Maximum operating limit " + H(12) + "(hex)  -   " + value(12);
      L(5).text = "Minimum operating limit  " + H(13) + "(hex)  -   " + value(13);
      break;
    default:  // kOperatingLimitReturn
      L(2).text = name + " reading returned to normal operating range";
      L(3).text = "Sensor ADC reading " + H(11) + "    -   " + value(11);
      L(4).text = "Maximum operating limit " + H(12) + "(hex)  -   " + value(12);
      L(5).text = "Minimum operating limit  " + H(13) + "(hex)  -   " + value(13);
      break;
  }
}

// Everything starts red, so an event identifier without a case of its own is still marked as a
// warning. The three limit events set their title here and leave the remaining lines to
// LimitEvent.
void Decoder::WarningAnomalousEvent() {
  AllRed();
  const std::uint16_t event = W(9);
  switch (event) {
    case 0:
      L(1) = {"Connection Test", kBlack};
      L(3) = {"All OK", kBlack};
      break;
    case 55002:
      L(1).text = "Taviron Failure";
      L(2).text = "DAC Control Register                     " + H(11);
      L(3).text = "PWM Control Register                   " + H(12);
      L(4).text = "Valve Control Register                   " + H(13);
      L(5).text = "Critical Functions Control Register " + H(14);
      break;
    case 55003:
      L(1).text = "Taviron Timeout";
      break;
    case 55004:
      L(1).text = "RSST checksum failure";
      break;
    case 55006:
      L(1).text = "Memory check failure";
      break;
    case kSafeLimitViolation:
      L(1).text = "Safe limit violation";
      LimitEvent(event);
      break;
    case kOperatingLimitExcursion:
      L(1).text = "Operating limit excursion";
      LimitEvent(event);
      break;
    case kOperatingLimitReturn:
      L(1).text = "Operating limit return";
      LimitEvent(event);
      break;
    case 55101:
      L(1).text = "Monitor mode event - Timed out";
      break;
    case 55102:
      L(1).text = "WGA communication error";
      break;
    case 55104:
      L(1).text = "Scan function in WGA does not match that written";
      break;
    case 55105:
      L(1).text = "HT did not ramp to required value within timeout period";
      break;
    case 55106:
      L(1).text = "Docking station failed to dock/undock";
      break;
    case 55108:
      L(1).text = "Parameters for a mode event are incorrect";
      L(2).text = "Operating mode " + Dec(W(10)) + ", at line number " + Dec(W(11));
      L(4).text = "Mode event parameters causing problem";
      L(5).text =
          H(12) + "   " + H(13) + "   " + H(14) + "   " + H(15) + "   " + H(16) + "   " + H(17);
      break;
    case 55109:
      L(1).text = "No RAM page available for science spectra storage";
      break;
    case 55110:
      L(1).text = "Spectra storage data page is full";
      break;
    case 55111:
      L(1).text = "Science data packets buffer is full";
      break;
    case 55112:
      L(1).text = "No RAM page available for Science data packet storage";
      break;
    default:
      L(1).text = "Unknown cause of anomalous warning packet";
      break;
  }
}

void Decoder::MemoryDump() {
  L(1).text = "Memory dump          Total of " + Dec(W(9) % 256) + " blocks of memory";
  switch (W(9) / 256) {
    case 150:
      L(2).text = "Memory type - PROM";
      break;
    case 151:
      L(2).text = "Memory type - EEPROM";
      break;
    case 152:
      L(2).text = "Memory type - RAM";
      break;
    default:
      L(2).text = "Unknown memory type";
      L(2).color = kRed;
      break;
  }
  // The listing is built from the words whatever the memory type, so a dump of unknown type still
  // gets one.
  out_.listing = Display_Memory_Data(words_);
}

void Decoder::MemoryChecksum() {
  const int reports = W(9) % 256;
  std::string type;
  switch (W(9) / 256) {
    case 150:
      type = "PROM";
      break;
    case 151:
      type = "EEPROM";
      break;
    case 152:
      type = "RAM";
      break;
    default:
      type = "Unknown memory type";
      break;
  }
  L(1).text = "Memory Checksum packet of " + type + ".    " + Dec(reports) +
              (reports == 1 ? " Checksum report." : " Checksum reports.");
  out_.listing = Display_Memory_Checksum(words_);
}

}  // namespace

// The identifier alone is not enough: the same number in a packet of another kind gives false.
bool IsInstrumentLimitEvent(PacketKind kind, std::uint16_t eventId) {
  return kind == PacketKind::WarningAnomalousEvent &&
         (eventId == kSafeLimitViolation || eventId == kOperatingLimitExcursion ||
          eventId == kOperatingLimitReturn);
}

std::string Get_Sensor_Name(const SensorTable& sensors, std::uint16_t channel) {
  const int sensor = Get_Sensor_ID(sensors, channel);
  // The number is checked before it is used as an index, so a channel without a sensor ends in the
  // fallback text.
  if (!sensors.Valid(sensor)) return "Unknown sensor";
  return sensors[sensor].Label;
}

std::string get_line_result(const ConversionTables& tables, std::uint16_t channel,
                            std::uint16_t reading) {
  // A channel that no sensor has goes to a sensor number without a rule.
  int sensor = tables.sensors ? Get_Sensor_ID(*tables.sensors, channel) : 0;
  // Sensor number 0 covers both a missing sensor table and a channel that no sensor has. The value
  // and units below start as 0 and empty, which gives "0.000 " when no rule sets them.
  if (sensor == 0) sensor = 255;
  double voltage = ADC_Voltage(reading);
  double value = 0;
  std::string units;
  ConvertSensorVoltage(tables, sensor, voltage, value, units);
  // The space is added even when there are no units. A value of 12.5 is written "12.500", then the
  // space and the units.
  return FormatPattern(value, "0.000") + " " + units;
}

InformationDecoding Translate_Information(PacketKind kind, const InformationWords& words,
                                          const ConversionTables& tables) {
  // Must be declared before the Decoder, which writes into it by reference.
  InformationDecoding out;
  Decoder d(words, tables, out);
  switch (kind) {
    case PacketKind::AcceptanceSuccess:
      d.AcceptanceSuccess();
      break;
    case PacketKind::AcceptanceFailure:
      d.AcceptanceFailure();
      break;
    case PacketKind::UnknownAcceptance:
      d.L(1).text = "Unknown Acceptance Packet";
      d.L(2).text = "I haven't a clue what's happening";
      break;
    case PacketKind::NormalProgressEvent:
      d.NormalProgressEvent();
      break;
    case PacketKind::WarningAnomalousEvent:
      d.WarningAnomalousEvent();
      break;
    case PacketKind::UnknownProgressEvent:
      d.L(1).text = "An unknown progress event occurred";
      break;
    case PacketKind::MemoryDump:
      d.MemoryDump();
      break;
    case PacketKind::NpeMemoryChecksum:
      d.MemoryChecksum();
      break;
    case PacketKind::Empty:
      d.L(1).text = "Looks like an empty packet, perhaps Taviron is bored";
      break;
    case PacketKind::Unknown:
      d.L(1).text = "Unknown packet - user to interpret";
      break;
    default:
      // The other kinds (housekeeping, science and the acceptance report's
      // memory checksum) have no rule: five empty lines.
      break;
  }
  return out;
}

// Starts from a copy of the listing and adds the lines after it, leaving the decoding itself
// unchanged.
DisplayList DecodedTextDisplay(const InformationDecoding& decoding) {
  DisplayList list = decoding.listing;
  for (int n = 1; n <= kDecodedLineCount; ++n) {
    const DecodedLine& line = decoding.Line(n);
    if (line.text.empty()) continue;
    list.Text(0, (n - 1) * kDecodedLineHeight, line.text, line.color);
  }
  return list;
}

}  // namespace taviron
