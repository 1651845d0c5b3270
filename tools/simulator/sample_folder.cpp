#include "simulator/sample_folder.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/calibration/config_tables.h"
#include "core/limits/limit_table.h"
#include "simulator/ntype_reference.h"
#include "simulator/scenario.h"
#include "simulator/sensor_layout.h"

namespace taviron::sim {

namespace {

constexpr const char* kEol = "\r\n";

std::string Fixed(double x, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  return buf;
}

struct RangeRow {
  const char* item;
  double min1, max1, min2, max2, min3, max3;
};

// Limits of the short-form test.  Pair 1: increase of the 5 V current (mA),
// pair 2: increase of the 28 V current (mA), pair 3: the reading itself or
// the temperature increase (degrees).  Unused pairs are 0, 0.
std::vector<RangeRow> RangeRows(ShortTestKind kind) {
  bool eaft = kind == ShortTestKind::Eaft;
  std::vector<RangeRow> rows = {
      {"Pressure Gauge 1", 0, 0, 0, 0, 0.9, 1.1},
      {"Pressure Gauge 2", 0, 0, 0, 0, 0.9, 1.1},
      {"Pressure Gauge 3", 0, 0, 0, 0, 0.9, 1.1},
      {"Pressure Gauge 4", 0, 0, 0, 0, 0.9, 1.1},
      {"Pressure Gauge 5", 0, 0, 0, 0, 900, 1100},
      {"AD590 Temperature", 0, 0, 0, 0, 15, 40},
      {"Docking Station", 0, 0, 0, 0, 0, 5},
      {"Nanotip Current", 0, 0, 0, 0, -0.5, 0.5},
      {"Detector Voltage", 0, 0, 0, 0, -0.1, 0.1},
      {"RF Calibration", 0, 0, 0, 0, 10, 15},
      {"Manifold 1", -2, 12, 200, 320, 20, 80},
      {"Manifold 2", -2, 12, 200, 320, 20, 80},
      {"GC heater", -2, 12, 260, 380, 20, 80},
      {"Ion Trap", -2, 12, 150, 260, 15, 70},
      {"Transfer Pipe", -2, 12, 220, 340, 20, 80},
      {"Reactor 8", -2, 12, 130, 250, 15, 70},
      {"Reactor 1", 0, 0, 0, 0, 60, 200},
      {"Reactor 2", 0, 0, 0, 0, 60, 200},
      {"Reactor 4", 0, 0, 0, 0, 60, 200},
      {"Reactor 5", 0, 0, 0, 0, 60, 200},
      {"Reactor 6", 0, 0, 0, 0, 60, 200},
      {"Reactor 7", 0, 0, 0, 0, 30, 120},
      {"Reactor 9", 0, 0, 0, 0, 30, 120},
      {"Reactor 13", 0, 0, 0, 0, 30, 120},
      {"Reactor 14", 0, 0, 0, 0, 30, 120},
      {"Reactor 15", 0, 0, 0, 0, 30, 120},
      {"L-Valve 1", -2, 8, 100, 200, 8, 40},
      {"L-Valve 2", -2, 8, 100, 200, 8, 40},
      {"L-Valve 5", -2, 8, 100, 200, 8, 40},
      {"L-Valve 6", -2, 8, 100, 200, 8, 40},
      {"L-Valve 7", -2, 8, 100, 200, 8, 40},
      {"5V Voltage", 0, 0, 0, 0, 4.8, 5.2},
      {"5V Current", 0, 0, 0, 0, 250, 400},
      {"28V Voltage", 0, 0, 0, 0, 27, 29.5},
      {"28V Current", 0, 0, 0, 0, 120, 220},
      {"RF Frequency (kHz)", 0, 0, 0, 0, 490, 530},
      {"Valves V 1 - V 16", -2, 10, 80, 150, 0, 0},
      {"Injector valves VA, VB, VC", -2, 10, 170, 290, 0, 0},
  };
  if (eaft) {
    // The extended AFT runs on the bench supply: somewhat wider limits.
    rows[5] = {"AD590 Temperature", 0, 0, 0, 0, 10, 45};
    rows[31] = {"5V Voltage", 0, 0, 0, 0, 4.75, 5.25};
    rows[33] = {"28V Voltage", 0, 0, 0, 0, 26.5, 30};
  }
  return rows;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string TavironFilesText() {
  return std::string("Taviron EGSE sample configuration (simulated ground test session)") + kEol +
         "." + kEol;
}

std::string NTypeText() {
  std::string out;
  for (const auto& [emf, t] : NTypeTableRows()) {
    out += std::to_string(emf) + ", " + std::to_string(t) + kEol;
  }
  return out;
}

std::string SensorsText() {
  std::string out = std::to_string(kSensorCount) + kEol;
  const auto& sensors = Sensors();
  for (int s = 1; s <= kSensorCount; ++s) {
    const SensorDefinition& d = sensors[static_cast<size_t>(s)];
    out += Quote(d.name) + ", " + std::to_string(d.hkByteOffset) + ", " +
           std::to_string(d.channelId) + ", " + std::to_string(kScaleExponent) + ", " +
           Quote(d.label) + kEol;
  }
  return out;
}

std::string PressureSensorsText(bool makersDefault) {
  const auto& table = makersDefault ? DefaultPressureCalibration() : PressureCalibration();
  std::string out = std::to_string(table.size()) + kEol;
  for (size_t g = 0; g < table.size(); ++g) {
    out += std::to_string(sensor::kGauge1 + static_cast<int>(g)) + ", " +
           Fixed(table[g].atmosphereMillivolts, 1) + ", " + Fixed(table[g].vacuumMillivolts, 1) +
           kEol;
  }
  return out;
}

std::string LimitsText() {
  LimitTable limits;
  // The supply current rises past 1 A while the oven and the pipe heat;
  // two samples in a row make a change, so one spike is not an alarm.
  limits.Set({.sensor = sensor::kCurrent28V,
              .yellowLow = 100,
              .yellowHigh = 1000,
              .redHigh = 1500,
              .persistence = 2});
  // The oven's set point is 405 degC: above 350 it is hot, above 400 too hot.
  limits.Set({.sensor = sensor::kOven, .yellowHigh = 350, .redHigh = 400});
  // The 28 V supply sags to 25 V under the heaters' load.
  limits.Set({.sensor = sensor::kSupply28V,
              .yellowLow = 26,
              .yellowHigh = 29,
              .redLow = 24,
              .redHigh = 30});
  const SensorTableResult sensors = ParseSensorTable("Sensors.txt", SensorsText());
  return FormatLimitTable(limits, sensors.table ? &*sensors.table : nullptr);
}

std::string TestRangesText(SimFormat /*format*/, ShortTestKind kind) {
  std::string out;
  for (const RangeRow& r : RangeRows(kind)) {
    auto num = [](double x) {
      std::ostringstream s;
      s << x;
      return s.str();
    };
    out += Quote(r.item) + ", " + num(r.min1) + ", " + num(r.max1) + ", " + num(r.min2) + ", " +
           num(r.max2) + ", " + num(r.min3) + ", " + num(r.max3) + kEol;
  }
  return out;
}

std::string TestRangesFileName(SimFormat format, ShortTestKind kind) {
  return std::string(SimFormatName(format)) +
         (kind == ShortTestKind::Eaft ? " EAFT Mode.txt" : " Cruise Phase Mode.txt");
}

const std::vector<SampleFile>& SampleFiles() {
  static const std::vector<SampleFile> files = {
      {"css_sample.dat", SimFormat::CSS, true},  {"qm_sample.dat", SimFormat::QM, false},
      {"grm_sample.dat", SimFormat::GRM, true},  {"fm_sample.dat", SimFormat::FM, true},
      {"osk_sample.txt", SimFormat::OSK, false},
  };
  return files;
}

std::string SampleReadme() {
  ScenarioResult session = BuildScenario(kDefaultSeed);
  std::ostringstream o;
  o << "# Sample folder\n\n"
    << "The workstation is started with this folder as its working directory: "
       "`Taviron_Files.txt` names `.` as the base directory, and the configuration lies "
       "below it in `EGSE_info/`.\n\n"
    << "Every file here is written by the telemetry simulator; do not edit them by hand. "
       "Regenerate the whole folder (byte for byte the same) with\n\n"
    << "    taviron-sim sample sample\n\n"
    << "## Configuration\n\n"
    << "- `EGSE_info/N-Type.txt`: N-type thermocouple reference table (ITS-90), EMF in "
       "microvolts and temperature in degrees Celsius, -270 to 1300 degrees.\n"
    << "- `EGSE_info/Sensors.txt`: the 36 sensors. Housekeeping bytes 22..57 in sensor "
       "order, scale exponent 8. Channel identifiers: thermocouples (sensors 1..21) 1..21, "
       "Reactor 14 (sensor 27) 22, pressure gauges 1..5 (sensors 22..26) 23..27, AD590 32, "
       "docking station 48, nano-tip current 64, detector voltage 80, 5 V supply voltage 96, "
       "28 V supply voltage 112, 5 V supply current 128, 28 V supply current 144, "
       "RF calibration 160. Channel 0 is no sensor (the unused readings of a short test).\n"
    << "- `EGSE_info/Pressure Sensors.txt` and `EGSE_info/Default_Pressure Sensors.txt`: "
       "calibration of gauges 22..26 in use, and the maker's default (50 mV atmosphere, "
       "2 mV vacuum).\n"
    << "- `EGSE_info/Limits.txt`: the sensor limits (yellow and red bands, persistence): the "
       "28 V supply current (yellow above 1000 mA, red above 1500 mA, two samples in a row), "
       "the oven heater (yellow above 350 degC, red above 400 degC) and the 28 V supply "
       "voltage (yellow below 26 V or above 29 V, red below 24 V or above 30 V). The session "
       "below crosses the yellow and red bands of the current and the oven, and the yellow "
       "band of the voltage.\n"
    << "- `EGSE_info/Test Ranges/<FMT> <Mode> Mode.txt`: the ten short-test range files "
       "(38 records each). The limits are the same for every format; the EAFT files allow "
       "somewhat wider AD590 and supply voltage ranges.\n\n"
    << "## Telemetry files\n\n"
    << "All five files hold the same simulated session (seed " << kDefaultSeed << ", lander time "
    << session.startTime << " to " << session.endTime << " s):\n\n"
    << "| File | Format | Byte order | Lander packets | Regenerate alone |\n"
    << "|---|---|---|---|---|\n";
  for (const SampleFile& s : SampleFiles()) {
    PacketCounts c = session.recording.ExpectedCounts(s.format);
    std::string order = IsTextFormat(s.format) ? "text"
                        : s.byteReverse        ? "low byte first (Byte Reverse on)"
                                               : "high byte first (Byte Reverse off)";
    o << "| `" << s.name << "` | " << SimFormatName(s.format) << " | " << order << " | "
      << c.LanderPacketCount << " | `taviron-sim scenario --format " << SimFormatName(s.format)
      << (s.byteReverse ? " --byte-reverse" : "") << " " << s.name << "` |\n";
  }
  o << "\n`qm_sample.dat` is stored high byte first: switch \"Byte Reverse\" off to read it.\n\n"
    << "Packet counts as the workstation classifies each file:\n\n"
    << "| Counter |";
  for (const SampleFile& s : SampleFiles()) o << " " << SimFormatName(s.format) << " |";
  o << "\n|---|";
  for (size_t i = 0; i < SampleFiles().size(); ++i) o << "---|";
  o << "\n";
  std::vector<PacketCounts> counts;
  for (const SampleFile& s : SampleFiles())
    counts.push_back(session.recording.ExpectedCounts(s.format));
  const std::vector<NamedCounter> names = ListCounters(counts[0]);
  for (size_t k = 0; k < names.size(); ++k) {
    o << "| " << names[k].name << " |";
    for (const PacketCounts& c : counts) o << " " << ListCounters(c)[k].value << " |";
    o << "\n";
  }
  o << "\nThe OSK file differs where its format does: one instrument packet per record, event "
       "sub-types read from value 15 (the memory checksum events and the event with "
       "sub-type word 0x0101 count differently), no empty slot after each packet.\n\n"
    << "What the session holds, in order:\n\n"
    << "1. Idle lander packets, power-on (55001, normal start-up), backup RAM reports "
       "(55011, 55010), WGA memory check without errors (55103), connection test (TC 17/17 "
       "accepted, warning event 0 \"Connection Test\"), mode selection to Ground Test.\n"
    << "2. Instrument checkout: memory dumps of PROM, EEPROM, RAM (one block of length 0) and "
       "an unknown memory type, and a dump of 0 blocks; memory checksum reports (event "
       "sub-type 0x0A00) with 1, 3, 5, 2 (unknown type) and 0 reports, and one acceptance "
       "report with sub-type 0x0A00; rejected telecommands for every TC type (6/2, 6/5, 6/9, "
       "17/17, 17/0, 193/0..16, 193/255, 194/1, 195/1 and an unknown 200/3) with the error "
       "codes 1..7 in turn; an acceptance report and events of unknown sub-types (0x0300, "
       "0x0101), an unknown normal event identifier (55020), an unknown warning (55250), a "
       "housekeeping packet of sub-type 3, a science packet of sub-type 4, a packet of "
       "unknown identifier 0x0F3E; the warnings 55003, 55004, 55006, 55101, 55102, 55104, "
       "55105, 55109..55112, 55108 with its parameters, and a WGA check with errors.\n"
    << "3. Four short-form (air) tests, listed below, with RF calibration reports (55113) "
       "during the Cruise Phase ones.\n"
    << "4. Calibration: an RF calibration report, then the docking-station calibration: nine "
       "\"Docking station sensor data\" events (55114) while the station moves up and down; "
       "the last is only partly filled, so its last sample is 0.\n"
    << "5. Atmosphere analysis: heaters on, gauges 1-3 pumped down, high voltage on; six GC "
       "spectra; isotope spectra of 9, 9 (an auxiliary data packet between its fourth and "
       "fifth sub-packet, possible-data-loss flag on the second), 4, 1 and 9 sub-packets of "
       "112 bins each (start flag 2 on the first, end flag 1 on the last, so the complete "
       "spectrum count is the same for either flag bit); auxiliary data packets; operating "
       "limit excursion (55008) and return (55009) of the oven.\n"
    << "6. HTO conditioning with a fault: the heaters come on one after the other and the "
       "28 V current passes its operating limit and its safe limit (55008, 55007 on "
       "channel 144), Taviron failure (55002), safe mode (mode 255), limit return, docking "
       "station failure (55106); power cycle with idle lander packets, power-on with "
       "anomalies, WGA check.\n\n"
    << "Housekeeping packets come every 16 s, every fourth one complete (with the sixteen "
       "register words); mode byte 18 and line word 20 follow the mode in force.\n\n"
    << "## Short-form tests\n\n"
    << "The same in every file (ScienceList entry of the first packet, its sequence count and "
       "lander time):\n\n"
    << "| Test mode | ScienceList entry | Sequence count | Lander time (s) | Expected | Faults |\n"
    << "|---|---|---|---|---|---|\n";
  for (const ShortTestInfo& t : session.tests) {
    o << "| " << (t.kind == ShortTestKind::Eaft ? "EAFT" : "Cruise Phase") << " | "
      << t.sciencePosition << " | " << t.firstSequenceCount << " | " << t.startTime << " | "
      << (t.expectedPass ? "Passed" : "Fail") << " | " << t.description << " |\n";
  }
  o << "\nEach test list (Test menu) therefore shows two tests per mode. The EAFT version of "
       "the sequence reads pressure gauge 2 (channel 24) first and gauge 1 second; the Cruise "
       "Phase version reads gauge 1 (channel 23) first.\n\n"
    << "## The simulator\n\n"
    << "    taviron-sim scenario --format CSS|QM|GRM|FM|OSK [--byte-reverse] [--seed N] OUT\n"
    << "    taviron-sim live --log PATH [--rate PACKETS_PER_SECOND] [--seconds S] [--big-endian]\n"
    << "    taviron-sim big --format CSS|QM|GRM|FM --bytes N [--byte-reverse] OUT\n"
    << "    taviron-sim sample DIR\n\n"
    << "`scenario` writes the session above in one format (another seed changes the "
       "measurement noise). `live` appends the session's 282-byte lander packets to a log at "
       "the given rate (default 2 per second), flushing each one, low byte first unless "
       "`--big-endian`, for real-time collection; after the session it goes on with the same "
       "session again, sequence counts and lander times moved on. `big` writes a huge file "
       "of that repeating session quickly (N may end in K, M or G; 1G takes a few "
       "seconds).\n";
  return o.str();
}

bool WriteSampleFolder(const std::string& directory, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path root(directory);
  fs::create_directories(root / "EGSE_info" / "Test Ranges", ec);
  if (ec) {
    if (error) *error = "cannot create " + (root / "EGSE_info" / "Test Ranges").string();
    return false;
  }
  auto write = [&](const fs::path& path, const std::string& text) {
    if (WriteBytes(path.string(), std::vector<std::uint8_t>(text.begin(), text.end()))) {
      return true;
    }
    if (error) *error = "cannot write " + path.string();
    return false;
  };
  if (!write(root / "Taviron_Files.txt", TavironFilesText())) return false;
  fs::path info = root / "EGSE_info";
  if (!write(info / "N-Type.txt", NTypeText())) return false;
  if (!write(info / "Sensors.txt", SensorsText())) return false;
  if (!write(info / "Pressure Sensors.txt", PressureSensorsText(false))) return false;
  if (!write(info / "Default_Pressure Sensors.txt", PressureSensorsText(true))) return false;
  if (!write(info / "Limits.txt", LimitsText())) return false;
  for (const TelemetryFormat& format : TelemetryFormats()) {
    const SimFormat f = format.id;
    for (ShortTestKind k : {ShortTestKind::CruisePhase, ShortTestKind::Eaft}) {
      if (!write(info / "Test Ranges" / TestRangesFileName(f, k), TestRangesText(f, k))) {
        return false;
      }
    }
  }
  ScenarioResult session = BuildScenario(kDefaultSeed);
  for (const SampleFile& s : SampleFiles()) {
    if (!session.recording.Write((root / s.name).string(), s.format, s.byteReverse)) {
      if (error) *error = "cannot write " + (root / s.name).string();
      return false;
    }
  }
  return write(root / "README.md", SampleReadme());
}

}  // namespace taviron::sim
