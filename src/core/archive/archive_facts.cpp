#include "core/archive/archive_facts.h"

#include <charconv>

#include "core/export/housekeeping_export.h"
#include "core/information/information_words.h"
#include "core/shorttest/result_text.h"
#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_mode.h"
#include "core/spectra/spectrum_index.h"
#include "core/telemetry/sha256.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

HousekeepingValues::HousekeepingValues(const Session& state)
    : state_(state), sensors_(std::min(state.Sensors().Count(), kArchiveSensors)) {}

// Sensor s is byte s - 1 of the row. A missing row, or a sensor beyond the filled bytes, is
// converted as byte 0 rather than left out, so out[0] to out[Sensors() - 1] are written on each
// call; later elements are left as they were.
void HousekeepingValues::Values(std::int64_t k, std::array<double, kArchiveSensors>& out) const {
  const SensorByteTable& bytes = state_.Store().SensorBytes;
  const std::uint8_t* row = bytes.Row(k);
  const int filled = bytes.SensorCount();
  const auto byteOf = [&](int s) -> std::uint8_t {
    return (row != nullptr && s <= filled) ? row[s - 1] : 0;
  };
  const std::uint8_t ad590 = byteOf(kAd590Sensor);
  for (int s = 1; s <= sensors_; ++s) {
    out[static_cast<size_t>(s - 1)] = state_.Readings().Value(s, byteOf(s), ad590, true);
  }
}

namespace {

ShortTestItemFact ShortTestItemOf(const std::string& page, const ResultRow& row) {
  const std::vector<std::string> cells = ResultRowCells(row);
  ShortTestItemFact item;
  item.page = page;
  item.item = cells.front();
  for (size_t c = 1; c + 1 < cells.size(); ++c) {
    if (c > 1) item.value.push_back('\t');
    item.value += cells[c];
  }
  item.verdict = cells.back();
  return item;
}

}  // namespace

std::vector<ShortTestFact> ShortTestFacts(Session& state, const ShortTestFilter& wanted) {
  std::vector<ShortTestFact> facts;
  const std::string savedMode = state.TestMode();
  const std::int64_t savedEntry = state.SelectedTestEntry();
  // Every test of the file is judged, sharing what the tests share.
  ShortTestBatch batch(state.Store());
  for (ShortTestMode mode : {ShortTestMode::CruisePhase, ShortTestMode::Eaft}) {
    state.SetTestMode(std::string(TestModeName(mode)));
    const ShortTestList list = ListShortTests(state);
    for (const std::int64_t entry : list.TestEntryList) {
      if (wanted && !wanted(state.TestMode(), entry)) continue;
      state.SetSelectedTestEntry(entry);
      const ShortTestRun run = RunShortTest(state, &batch);
      ShortTestFact f;
      f.mode = state.TestMode();
      f.firstEntry = entry;
      f.sequenceCount = state.Store().ScienceList[entry].SequenceCount;
      f.landerTime = state.Store().ScienceList[entry].LanderTime;
      if (run.result) {
        f.verdict = run.result->resultText;
        f.message = run.result->message;
        for (size_t p = 0; p < run.result->pages.size(); ++p) {
          const ResultPage& page = run.result->pages[p];
          for (size_t t = 0; t < page.tables.size(); ++t) {
            // The sub-system roll-up repeats what the rows say: its rows
            // are items, not failures.
            const bool rollUp = p == kSummaryPage && t == 1;
            for (const ResultRow& row : page.tables[t].rows) {
              f.items.push_back(ShortTestItemOf(page.tab, row));
              if (row.pass || rollUp) continue;
              if (!f.failures.empty()) f.failures += "; ";
              f.failures += page.tab + ": " + row.name;
            }
          }
        }
      } else {
        f.message = run.error ? *run.error : std::string("the test cannot be judged");
      }
      facts.push_back(std::move(f));
    }
  }
  state.SetTestMode(savedMode);
  state.SetSelectedTestEntry(savedEntry);
  return facts;
}

std::vector<SpectrumFact> SpectrumFacts(const Session& state) {
  std::vector<SpectrumFact> facts;
  const SpectrumIndex index = AssembleSpectrumIndex(state.Store());
  const EntryList& science = state.Store().ScienceList;
  for (std::int64_t n = 1; n <= index.Total(); ++n) {
    const std::vector<std::int64_t>& slots = index.Slots(n);
    // A skipped spectrum leaves a gap, since n stays the number of the index: with number 2 empty,
    // the facts are numbered 1, 3 and so on.
    if (slots.empty() || !science.Valid(slots.front())) continue;
    const PacketEntry& first = science[slots.front()];
    facts.push_back({n, std::string(first.KindLabel()), slots.front(),
                     static_cast<std::int64_t>(slots.size()), first.SequenceCount,
                     first.LanderTime});
  }
  return facts;
}

namespace {

// to_chars gives the shortest text that reads back as the same double, with a full stop in any
// locale. That keeps the calibration text, and so its digest, the same from run to run; 32
// characters hold the longest such text.
std::string Number(double x) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, r.ptr);
}

// An inner quote is doubled: a"b becomes "a""b".
std::string Quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    q.push_back(c);
    if (c == '"') q.push_back('"');
  }
  return q + "\"";
}

}  // namespace

CalibrationText CalibrationOf(const Session& state) {
  CalibrationText c;
  const ThermocoupleTable& t = state.Thermocouple();
  for (int i = 1; i <= t.RowCount; ++i) {
    c.thermocouple += Number(t.Emf[static_cast<size_t>(i)]) + ", " +
                      Number(t.Temperature[static_cast<size_t>(i)]) + "\n";
  }
  const SensorTable& s = state.Sensors();
  c.sensors = std::to_string(s.Count()) + "\n";
  for (int i = 1; i <= s.Count(); ++i) {
    c.sensors += Quoted(s[i].Name) + ", " + std::to_string(s[i].HkByteOffset) + ", " +
                 std::to_string(s[i].ChannelId) + ", " + std::to_string(s[i].ScaleExponent) + ", " +
                 Quoted(s[i].Label) + "\n";
  }
  const PressureCalibrationTable& p = state.Pressure();
  c.pressure = std::to_string(p.Count()) + "\n";
  for (int i = 1; i <= p.Count(); ++i) {
    c.pressure += std::to_string(p[i].SensorNumber) + ", " + Number(p[i].AtmosphereMillivolts) +
                  ", " + Number(p[i].VacuumMillivolts) + "\n";
  }
  Sha256 h;
  // Each part is preceded by its length so that text moving between parts changes the digest: "ab"
  // and "c" hash as 2:ab1:c, "a" and "bc" as 1:a2:bc.
  for (const std::string* part : {&c.thermocouple, &c.sensors, &c.pressure}) {
    h.Update(std::to_string(part->size()) + ":");
    h.Update(*part);
  }
  c.sha256 = h.FinishHex();
  return c;
}

SessionConfiguration ConfigurationOf(const Session& state) {
  SessionConfiguration c;
  c.BaseDirectory = state.BaseDirectory();
  c.RealTimeLogPath = state.RealTimeLogPath();
  c.Thermocouple = state.Thermocouple();
  c.Sensors = state.Sensors();
  c.Pressure = state.Pressure();
  c.Limits = state.Limits();
  return c;
}

std::string SearchText(const InformationDecoding& decoding) {
  std::string text;
  for (const DecodedLine& line : decoding.lines) {
    // Empty lines before the first text add no line feed, later ones do: "", "A", "", "B" gives a,
    // two line feeds, b.
    if (!text.empty()) text.push_back('\n');
    text += line.text;
  }
  // Lowers ASCII letters only, so the bytes of other characters stay unchanged and no locale plays
  // a part.
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return text;
}

}  // namespace taviron
