/*
 * Judges the converted readings of a test against the range table and lays the verdicts out as
 * pages of tables. Run builds one table per group of hardware; each row takes its readings through
 * R, compares them with limits through Check, and is closed by Finished, which turns it into a
 * missing row if a packet it needed was absent. The summary is rolled up from the finished tables
 * and decides the overall result. The methods of the result types at the end then derive verdict
 * texts and counts from the stored rows, without the readings.
 */
#include "core/shorttest/test_evaluation.h"

#include <cmath>

#include "core/display/number_format.h"

namespace taviron {

namespace {

constexpr const char* kNotMeasured = "n.m.";
constexpr const char* kReactorCurrent = "n.m.  ";
// In degrees Celsius, either way, between the first and final AD590 readings.
constexpr double kAd590MaxDrift = 20.0;

// Record numbers of the range table.
constexpr int kHeaterRecord0 = 10;        // heater h: h + 10
// Items count from 1, so the bases give adjoining blocks of records: heaters 11 to 16, large
// reactors 17 to 21, small reactors 22 to 26 and L-valves 27 to 31. Changing one base makes its
// block overlap a neighbour's.
constexpr int kLargeReactorRecord0 = 16;  // reactor r: r + 16
constexpr int kSmallReactorRecord0 = 21;  // reactor r: r + 21
constexpr int kLValveRecord0 = 26;        // L-valve l: l + 26
constexpr int k5VVoltageRecord = 32;
constexpr int k5VCurrentRecord = 33;
constexpr int k28VVoltageRecord = 34;
constexpr int k28VCurrentRecord = 35;
constexpr int kRfFrequencyRecord = 36;
constexpr int kValveRecord = 37;
constexpr int kInjectorRecord = 38;

double Mean(double a, double b) { return (a + b) / 2; }

ResultRow Row(std::string name, std::vector<std::string> cells = {}) {
  ResultRow row;
  row.name = std::move(name);
  row.cells = std::move(cells);
  return row;
}
std::string F2(double x) { return FormatFixed(x, 2); }
std::string F1(double x) { return FormatFixed(x, 1); }

// The name arrays are read by position, item 1 at index 0, so their order must follow the order of
// the readings. The units below pair with these names in the same way.
const char* const kSensorNames[] = {"Pressure Gauge 1", "Pressure Gauge 2", "Pressure Gauge 3",
                                    "Pressure Gauge 4", "Pressure Gauge 5", "AD590 Temperature",
                                    "Docking Station",  "Nanotip Current",  "Detector Voltage",
                                    "RF Calibration"};
const char* const kSensorUnits[] = {"bar",     "bar", "bar",     "bar", "mbar",
                                    "\u00B0C", "mm",  "\u00B5A", "kV",  "V"};
const char* const kValveNames[] = {"V 1", "V 2",  "V 3",  "V 4",  "V 7",  "V 8",
                                   "V 9", "V 10", "V 11", "V 13", "V 15", "V 16"};
const char* const kInjectorNames[] = {"VA", "VB", "VC"};
const char* const kHeaterNames[] = {"Manifold 1", "Manifold 2",    "GC heater",
                                    "Ion Trap",   "Transfer Pipe", "Reactor 8"};
const char* const kLargeReactorNames[] = {"Reactor 1", "Reactor 2", "Reactor 4", "Reactor 5",
                                          "Reactor 6"};
const char* const kSmallReactorNames[] = {"Reactor 7", "Reactor 9", "Reactor 13", "Reactor 14",
                                          "Reactor 15"};
const char* const kLValveNames[] = {"L-Valve 1", "L-Valve 2", "L-Valve 5", "L-Valve 6",
                                    "L-Valve 7"};
// Must keep the order of the sources array in Run, which is matched to it by index.
const char* const kSubSystemNames[] = {"Sensors",  "Valves",         "Injector Valves",
                                       "Heaters",  "Large Reactors", "Small Reactors",
                                       "L-Valves", "Voltages and RF"};

constexpr const char* kTemperatureGroup = "Temperatures (\u00B0C)";

ResultTable CurrentTable(const char* nameHeader) {
  ResultTable t;
  t.headers = {nameHeader, "28V Current (mA)", "5V Current (mA)", "Test Result"};
  return t;
}

ResultTable TemperatureTable(const char* nameHeader) {
  ResultTable t;
  t.headers = {nameHeader, "28V Current (mA)", "5V Current (mA)", "Initial",
               "Final",    "Increase",         "Test Result"};
  // Stands over the Initial column, number 3 counted from 0. The sensor table places its
  // "Readings" group over column 1 in the same way.
  t.groups = {{kTemperatureGroup, 3, 3}};
  return t;
}

// Current increase rule: on level minus off level, in both rails.
struct Currents {
  double off5 = 0, on5 = 0, off28 = 0, on28 = 0;
  double divisor = 1;  // 2 for a valve switched together with another
  // With a divisor of 2, an off level of 100 and an on level of 140 give 20 for each valve of the
  // pair.
  double Increase5() const { return (on5 - off5) / divisor; }
  double Increase28() const { return (on28 - off28) / divisor; }
};

// Builds the result of one test. The row builders share rowMissing_: R records an absent packet
// there, and Finished moves it to the row and clears it. A row's readings must therefore all be
// fetched before its Finished call, and a row that skips the call would pass its mark on to the
// next one.
class Evaluator {
 public:
  // Keeps references to the data and the ranges, so both must outlive the evaluator. k_ is the
  // mode's offset to the final readings: item i is read first as R(i) and last as R(k_ + i).
  Evaluator(const ShortTestData& data, const TestRangeTable& ranges, ShortTestMode mode)
      : d_(data), ranges_(ranges), mode_(mode), k_(FinalReadingOffset(mode)) {}

  ShortTestResult Run() {
    ShortTestResult r;
    r.mode = mode_;
    r.modeTitle = mode_ == ShortTestMode::CruisePhase ? "Cruise Phase Mode" : "Extended AFT";
    r.startCaption = d_.StartCaption();
    // The pages are assigned by index below, so they must exist first.
    r.pages.resize(kResultPageCount);
    r.pages[kSensorsPage] = {"Sensors", {Sensors()}};
    r.pages[kValvesPage] = {"Valves", {Valves()}};
    r.pages[kInjectorPage] = {"Injector V", {Injectors()}};
    r.pages[kHeatersPage] = {"Heaters", {Heaters()}};
    // With 158 the initial temperatures are readings 159 to 163 and the final ones 164 to 168. The
    // small reactors follow with 168: 169 to 173 and 174 to 178.
    r.pages[kLargeReactorsPage] = {
        "L-Reactors", {Reactors("Large Reactor", kLargeReactorNames, 158, kLargeReactorRecord0)}};
    r.pages[kSmallReactorsPage] = {
        "S-Reactors", {Reactors("Small Reactor", kSmallReactorNames, 168, kSmallReactorRecord0)}};
    r.pages[kLValvesPage] = {
        "L-Valves",
        {mode_ == ShortTestMode::CruisePhase ? CruiseLValves() : LimitedCruiseLValves()}};
    // The roll-up runs last: it reads the verdicts of every other page.
    ResultTable rails = Rails();
    ResultTable subsystems;
    subsystems.headers = {"Sub-system", "Test result"};
    // The pointers refer to tables already in place and to the local rails table, so neither the
    // pages nor rails may be moved until the loop has finished.
    const ResultTable* sources[] = {
        &r.pages[kSensorsPage].tables[0],       &r.pages[kValvesPage].tables[0],
        &r.pages[kInjectorPage].tables[0],      &r.pages[kHeatersPage].tables[0],
        &r.pages[kLargeReactorsPage].tables[0], &r.pages[kSmallReactorsPage].tables[0],
        &r.pages[kLValvesPage].tables[0],       &rails};
    for (int i = 0; i < 8; ++i) {
      ResultRow row = Row(kSubSystemNames[i]);
      row.pass = sources[i]->AllPass();
      // A sub-system that failed only through missing readings says so.
      bool judgedFault = false;
      for (const ResultRow& source : sources[i]->rows) {
        // If the failing rows are missing packets 5 and then 3, the sub-system reports 5, the
        // first in row order. If another row failed on its limits, the number is cleared again and
        // the sub-system reads "Fail".
        if (source.pass) continue;
        if (source.missingPacket == 0) judgedFault = true;
        if (row.missingPacket == 0) row.missingPacket = source.missingPacket;
      }
      if (judgedFault) row.missingPacket = 0;
      subsystems.rows.push_back(std::move(row));
    }
    // A missing row has pass set to false, so absent packets fail the test as a whole too. This
    // must be read before the table is moved into the summary page.
    r.passed = subsystems.AllPass();
    r.resultText = r.passed ? "Passed" : "Fail";
    r.pages[kSummaryPage] = {"Summary", {std::move(rails), std::move(subsystems)}};

    const auto missing = d_.MissingSlots();
    r.message = PacketCollectionMessage(missing);
    r.messageRed = false;
    for (int s = 1; s <= kTestSlotCount; ++s) r.messageRed = r.messageRed || missing[s];
    return r;
  }

 private:
  // R(n), noting the first missing packet a reading of the row in the
  // making should have come from.
  double R(int n) const {
    if (n >= 1 && n <= kTestReadingCount) {
      // Inverse of ReadingNumber: reading 29 gives slot 1 and reading 30 gives slot 2.
      const int slot = (n - 1) / kReadingsPerSlot + 1;
      // The lowest missing slot is kept, so the mark does not depend on the order in which the
      // readings of an expression are evaluated.
      if (!d_.Slots[static_cast<size_t>(slot)].SlotFilled &&
          (rowMissing_ == 0 || slot < rowMissing_)) {
        rowMissing_ = slot;
      }
    }
    return d_.Value(n);
  }
  // Marks `row` with the missing packet its readings touched; starts the
  // next row afresh.
  ResultRow Finished(ResultRow row) const {
    // An absent packet overrides the checks: its readings come back as 0, which could lie within
    // the limits by chance.
    if (rowMissing_ != 0) {
      row.missingPacket = rowMissing_;
      row.pass = false;
    }
    rowMissing_ = 0;
    return row;
  }
  const RangeRecord& Rec(int n) const { return ranges_[n]; }

  ResultTable Sensors() const {
    ResultTable t;
    t.headers = {"Sensor", "First", "Final", "", "Test Result"};
    t.groups = {{"Readings", 1, 2}};
    t.unitCell = 2;
    for (int i = 1; i <= 10; ++i) {
      // The same i picks the reading, the range record, the name and the unit.
      const double first = R(i);
      const double final = R(k_ + i);
      ResultRow row = Row(kSensorNames[i - 1], {F2(first), F2(final), kSensorUnits[i - 1]});
      // The limit starts from the first reading, and the next line adds the final one, so one
      // entry stands for both and fails if either is outside.
      ResultLimit readings = Limit("", i, 3, first);
      readings.pass = readings.pass && Rec(i).Within(3, final);
      Check(row, readings);
      // Item 6 is the AD590, which must also agree with itself over the test. The bound is
      // included: 25 and 5 pass, 25 and 4.9 do not.
      if (i == 6) {
        Check(row, {"First - Final", -kAd590MaxDrift, kAd590MaxDrift,
                    std::fabs(first - final) <= kAd590MaxDrift});
      }
      t.rows.push_back(Finished(std::move(row)));
    }
    return t;
  }

  // Shows both increases (28 V first) and checks them against pairs 1 and 2.
  ResultRow CurrentRow(const char* name, const Currents& c, int record) const {
    const double inc5 = c.Increase5();
    const double inc28 = c.Increase28();
    ResultRow row = Row(name, {F1(inc28), F1(inc5)});
    // The increases are checked unrounded, so a cell shown with one decimal can look equal to a
    // limit that the value itself exceeds.
    Check(row, Limit("28V", record, 2, inc28));
    Check(row, Limit("5V", record, 1, inc5));
    return row;
  }

  // Adds the temperature rule (pair 3) to a row.
  void AddTemperatures(ResultRow& row, double ti, double tf, int record) const {
    // Cooling gives a negative increase, which is held against the same pair.
    const double increase = tf - ti;
    row.cells.push_back(F1(ti));
    row.cells.push_back(F1(tf));
    row.cells.push_back(F1(increase));
    Check(row, Limit("Increase", record, 3, increase));
  }

  // `x` against pair `pair` of record `record`.
  ResultLimit Limit(const char* quantity, int record, int pair, double x) const {
    const RangeRecord& r = Rec(record);
    // The bounds are copied into the entry, so the result can show them without the range table.
    return {quantity, r.Min(pair), r.Max(pair), r.Within(pair, x)};
  }
  // A row passes when every one of its checks does.
  static void Check(ResultRow& row, ResultLimit limit) {
    // Keeps an earlier failure: a later check that passes cannot restore the row.
    row.pass = row.pass && limit.pass;
    row.limits.push_back(std::move(limit));
  }

  ResultTable Valves() const {
    ResultTable t = CurrentTable("Valve");
    for (int v = 1; v <= 12; ++v) {
      // Off levels are averaged over readings before and after switching, on levels over two
      // readings between them. Valve 1 uses 25 and 32 for off and 28 and 30 for on at 5 V; the 28
      // V readings are each one higher. Reading 32 is also the before level of valve 2.
      const Currents c{Mean(R(7 * v + 18), R(7 * v + 25)), Mean(R(7 * v + 21), R(7 * v + 23)),
                       Mean(R(7 * v + 19), R(7 * v + 26)), Mean(R(7 * v + 22), R(7 * v + 24))};
      // All twelve valves share one record, unlike the heaters, which have one each.
      t.rows.push_back(Finished(CurrentRow(kValveNames[v - 1], c, kValveRecord)));
    }
    return t;
  }

  ResultTable Injectors() const {
    ResultTable t = CurrentTable("Injector Valve");
    for (int v = 1; v <= 3; ++v) {
      // The same scheme with a single on reading: injector 1 takes 13 and 17 as off and 15 as on
      // at 5 V, and 14, 18 and 16 at 28 V.
      const Currents c{Mean(R(4 * v + 9), R(4 * v + 13)), R(4 * v + 11),
                       Mean(R(4 * v + 10), R(4 * v + 14)), R(4 * v + 12)};
      t.rows.push_back(Finished(CurrentRow(kInjectorNames[v - 1], c, kInjectorRecord)));
    }
    return t;
  }

  ResultTable Heaters() const {
    ResultTable t = TemperatureTable("Heater");
    for (int h = 1; h <= 6; ++h) {
      const int b = 8 * h;
      // For heater 1, b is 8: 109 and 117 are off and 112 and 114 on at 5 V, with temperatures 111
      // and 116. These readings span slots 4 and 5, so the row needs both packets; if both are
      // absent it names packet 4.
      const Currents c{Mean(R(b + 101), R(b + 109)), Mean(R(b + 104), R(b + 106)),
                       Mean(R(b + 102), R(b + 110)), Mean(R(b + 105), R(b + 107))};
      const int record = h + kHeaterRecord0;
      ResultRow row = CurrentRow(kHeaterNames[h - 1], c, record);
      AddTemperatures(row, R(b + 103), R(b + 108), record);
      t.rows.push_back(Finished(std::move(row)));
    }
    return t;
  }

  ResultTable Reactors(const char* header, const char* const* names, int first, int record0) const {
    ResultTable t = TemperatureTable(header);
    for (int r = 1; r <= 5; ++r) {
      // No currents are measured for the reactors, so the row is judged on its temperature
      // increase alone and the two cells hold the places of the columns.
      ResultRow row = Row(names[r - 1], {kReactorCurrent, kReactorCurrent});
      AddTemperatures(row, R(r + first), R(r + first + 5), r + record0);
      t.rows.push_back(Finished(std::move(row)));
    }
    return t;
  }

  ResultTable CruiseLValves() const {
    ResultTable t = TemperatureTable("L-Valve");
    for (int l = 1; l <= 5; ++l) {
      const int b = 8 * l;
      const double before5 = R(b + 171), before28 = R(b + 172);
      // The last L-valve has no after readings: its before level is the off level.
      const double off5 = l == 5 ? before5 : Mean(before5, R(b + 179));
      const double off28 = l == 5 ? before28 : Mean(before28, R(b + 180));
      const Currents c{off5, Mean(R(b + 174), R(b + 176)), off28, Mean(R(b + 175), R(b + 177))};
      const int record = l + kLValveRecord0;
      ResultRow row = CurrentRow(kLValveNames[l - 1], c, record);
      AddTemperatures(row, R(b + 173), R(b + 178), record);
      t.rows.push_back(Finished(std::move(row)));
    }
    return t;
  }

  ResultTable LimitedCruiseLValves() const {
    ResultTable t = TemperatureTable("L-Valve");
    for (int l = 1; l <= 5; ++l) {
      Currents c{};
      double ti = 0, tf = 0;
      if (l <= 4) {
        // L-valves 1 and 2, and 3 and 4, are switched as pairs; the off level
        // is the mean of the readings before and after the pair, and each
        // valve of the pair is given half the increase of the pair.
        const int base = l <= 2 ? 179 : 189;
        // 0 for valves 1 and 3, 1 for valves 2 and 4. It selects the valve's own temperatures: 181
        // and 187 for valve 1, 182 and 188 for valve 2.
        const int second = (l - 1) % 2;
        c = {Mean(R(base), R(base + 10)), Mean(R(base + 4), R(base + 6)),
             Mean(R(base + 1), R(base + 11)), Mean(R(base + 5), R(base + 7)), 2};
        ti = R(base + 2 + second);
        tf = R(base + 8 + second);
      } else {
        // Valve 5 is switched alone, so the divisor keeps its default of 1. It has no after level,
        // and reading 199 by itself is the off level.
        c = {R(199), Mean(R(202), R(204)), R(200), Mean(R(203), R(205))};
        ti = R(201);
        tf = R(206);
      }
      // Paired valves show the same currents, but each is judged by its own record.
      const int record = l + kLValveRecord0;
      ResultRow row = CurrentRow(kLValveNames[l - 1], c, record);
      AddTemperatures(row, ti, tf, record);
      t.rows.push_back(Finished(std::move(row)));
    }
    return t;
  }

  ResultTable Rails() const {
    ResultTable t;
    t.headers = {"Voltage supply rails", "", "", "Test result"};
    t.unitCell = 1;
    // The value is worked out before the call, so any missing mark its readings left is waiting
    // when Finished closes the row.
    auto rail = [&](const char* name, double value, const char* unit, int record) {
      ResultRow row = Row(name, {F2(value), unit});
      Check(row, Limit("", record, 3, value));
      t.rows.push_back(Finished(std::move(row)));
    };
    rail("5V Voltage", Mean(R(11), R(k_ + 11)), "V", k5VVoltageRecord);
    // Readings 13, 17, 21 and 25 are the off levels of the injector table, so this is the current
    // with no injector switched. The 28 V current below uses their neighbours 14, 18, 22 and 26.
    rail("5V Current", (R(13) + R(17) + R(21) + R(25)) / 4, "mA", k5VCurrentRecord);
    rail("28V Voltage", Mean(R(12), R(k_ + 12)), "V", k28VVoltageRecord);
    rail("28V Current", (R(14) + R(18) + R(22) + R(26)) / 4, "mA", k28VCurrentRecord);
    // The frequency comes from an event report and not through R, so an absent science packet does
    // not mark this row.
    if (mode_ == ShortTestMode::CruisePhase && d_.RfFound) {
      rail("RF Frequency", d_.RfFrequency, "kHz", kRfFrequencyRecord);
    } else if (mode_ == ShortTestMode::CruisePhase) {
      // Not measured: a failure in the Cruise Phase mode.
      ResultRow row = Row("RF Frequency", {kNotMeasured, "kHz"});
      // The 0 is a placeholder to fetch the bounds for display; the pass it yields is overwritten,
      // since 0 was never measured.
      ResultLimit limit = Limit("", kRfFrequencyRecord, 3, 0);
      limit.pass = false;
      Check(row, limit);
      row.note = "not measured";
      t.rows.push_back(Finished(std::move(row)));
    } else {
      // Not evaluated in the EAFT mode: it keeps "Pass".
      ResultRow row = Row("RF Frequency", {kNotMeasured, "kHz"});
      // No limit is checked, so the row does not affect the roll-up.
      row.note = "not evaluated";
      t.rows.push_back(Finished(std::move(row)));
    }
    return t;
  }

  const ShortTestData& d_;
  const TestRangeTable& ranges_;
  ShortTestMode mode_;
  int k_;
  mutable int rowMissing_ = 0;
};

}  // namespace

std::string ResultRow::Verdict() const {
  // Tested first because a missing row has pass false too and would otherwise read "Fail".
  if (missingPacket != 0) return "missing (packet " + Dec(missingPacket) + ")";
  return pass ? "Pass" : "Fail";
}

ResultCounts ShortTestResult::Counts() const {
  ResultCounts counts;
  for (const ResultPage& page : pages) {
    for (const ResultTable& table : page.tables) {
      // The roll-up repeats the verdicts of the other tables, so counting it would count faults
      // twice. It is recognised by its address, not by its contents.
      if (&table == &SubSystems()) continue;
      for (const ResultRow& row : table.rows) {
        if (row.missingPacket != 0) {
          ++counts.missing;
        } else if (!row.pass) {
          ++counts.failed;
        }
      }
    }
  }
  return counts;
}

std::string ShortTestResult::VerdictText() const {
  if (passed) return resultText;
  const ResultCounts counts = Counts();
  // The counts are added only when something is missing, as in "Fail (2 failed, 1 missing)"; a
  // test failed purely on limits shows the plain text.
  if (counts.missing == 0) return resultText;
  return resultText + " (" + Dec(counts.failed) + " failed, " + Dec(counts.missing) + " missing)";
}

bool ResultTable::AllPass() const {
  // A table without rows passes.
  for (const auto& row : rows) {
    if (!row.pass) return false;
  }
  return true;
}

ShortTestResult EvaluateShortTest(const ShortTestData& data, const TestRangeTable& ranges,
                                  ShortTestMode mode) {
  return Evaluator(data, ranges, mode).Run();
}

std::string PacketCollectionMessage(const std::array<bool, kTestSlotCount + 1>& missing) {
  int m = 0;
  for (int s = 1; s <= kTestSlotCount; ++s) m += missing[static_cast<size_t>(s)] ? 1 : 0;
  if (m == 0) return "All 8 Science data packets were collected.";
  std::string text = m == 1 ? "There was 1 missing science data packet (pkt no. "
                            : "There were " + Dec(m) + " missing science data packets (pkt nos. ";
  int remaining = m;
  for (int s = 1; s <= kTestSlotCount; ++s) {
    if (!missing[static_cast<size_t>(s)]) continue;
    text += Dec(s);
    // The separator depends on how many numbers are still due, counting this one. Slots 2, 5 and 7
    // give "2, 5 and 7)".
    text += remaining == 1 ? ")" : remaining == 2 ? " and " : ", ";
    --remaining;
  }
  return text;
}

}  // namespace taviron
