#pragma once

// What the campaign archive keeps of a loaded recording, computed by the
// same core code as the windows: the information packets with their five
// decoded lines (the information window's decoding), the housekeeping
// packets with every sensor in engineering units (the housekeeping
// window's conversion, thermocouples corrected by the AD590 reading of the
// same packet), the short tests of both modes with their verdicts (the
// short test window's evaluation) and the spectra (the spectrum index).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/archive_schema.h"
#include "core/information/information_decoder.h"
#include "core/information/information_display.h"
#include "core/shell/session.h"

namespace taviron {

// The engineering values of housekeeping entries, from the session's
// converted readings (thermocouples corrected by the AD590 byte of the same
// packet).
class HousekeepingValues {
 public:
  explicit HousekeepingValues(const Session& state);
  // Number of archived sensors the sensor table holds (at most 36).
  int Sensors() const { return sensors_; }
  // Values of sensors 1..Sensors() of entry k into out[0..].
  void Values(std::int64_t k, std::array<double, kArchiveSensors>& out) const;

 private:
  const Session& state_;
  int sensors_ = 0;
};

// One row of a judged short test's result pages, as `taviron-cli
// shorttest --test N` prints it: the page, the item, the cells between
// them and the verdict.
struct ShortTestItemFact {
  std::string page;     // "Summary", "Valves", ...
  std::string item;     // "5V Voltage", "V 1", ...
  std::string value;    // the row's cells, blanks trimmed, joined by tabs ("113.1\t3.5")
  std::string verdict;  // "Pass", "Fail" or "missing (packet 3)"
};

struct ShortTestFact {
  std::string mode;  // "Cruise Phase" or "EAFT"
  std::int64_t firstEntry = 0;
  std::int64_t sequenceCount = 0;
  std::int64_t landerTime = 0;
  std::string verdict;                   // "Passed" or "Fail"; empty when it could not be judged
  std::string message;                   // the packet-collection message, or why it was not judged
  std::string failures;                  // "Page: row; ..." of every failing row
  std::vector<ShortTestItemFact> items;  // every row of every page; none when not judged
};

// Every short test of the file in both test modes, judged against the range
// files of the file's format; with `wanted`, only the tests it takes (by
// mode and first entry).  TestMode and SelectedTestEntry are as before
// afterwards.
using ShortTestFilter = std::function<bool(const std::string& mode, std::int64_t firstEntry)>;
std::vector<ShortTestFact> ShortTestFacts(Session& state, const ShortTestFilter& wanted = {});

struct SpectrumFact {
  std::int64_t number = 0;
  std::string kind;  // kind label of its first sub-packet
  std::int64_t firstEntry = 0;
  std::int64_t subPackets = 0;
  std::int64_t sequenceCount = 0;
  std::int64_t landerTime = 0;
};
std::vector<SpectrumFact> SpectrumFacts(const Session& state);

// The calibration tables in force, written as text (thermocouple rows,
// sensor records, pressure rows) with the SHA-256 of the three.
struct CalibrationText {
  std::string thermocouple;
  std::string sensors;
  std::string pressure;
  std::string sha256;
};
CalibrationText CalibrationOf(const Session& state);

// The configuration of a session, to load another file with the same
// tables (the pressure calibration as edited in the workstation).
SessionConfiguration ConfigurationOf(const Session& state);

// Lower-case text of the five lines, joined by line feeds: what a text
// filter searches.
std::string SearchText(const InformationDecoding& decoding);

}  // namespace taviron
