/*
 * Supplies the export tests with configuration text, telemetry recordings and a byte-exact
 * comparison with stored expected files. ExportFixture writes the configuration into its temporary
 * folder; Load starts a session from that folder and then reads a recording into it. ExpectGolden
 * expands the stored file before comparing, and in update mode passes the new text through
 * Compress before writing it. Compress keeps the full text whenever Expand would not restore it
 * exactly.
 */
#include "support/export_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/export/housekeeping_export.h"

namespace taviron::export_test {

namespace fs = std::filesystem;

std::string SensorsText(int count) {
  std::ostringstream s;
  s << count << "\r\n";
  for (int i = 1; i <= count; ++i) {
    // Sensors count from 1 and captions from 0, hence i - 1. Sensors beyond kHkSensorBoxes have no
    // caption to index and are labelled "Spare".
    const char* label =
        i <= kHkSensorBoxes ? kHkSensorCaptions[static_cast<size_t>(i - 1)] : "Spare";
    s << "\"S" << i << "\", " << (21 + i) << ", " << (100 + i) << ", 8, \"" << label << "\"\r\n";
  }
  return s.str();
}

std::string NTypeText() {
  // EMF (microvolts) and temperature (degrees Celsius) of an N-type couple.
  static const int kRows[][2] = {
      {-4345, -270}, {-3990, -200}, {-2407, -100}, {0, 0},        {2774, 100},   {5913, 200},
      {9341, 300},   {12974, 400},  {16748, 500},  {20613, 600},  {24527, 700},  {28455, 800},
      {32371, 900},  {36256, 1000}, {40087, 1100}, {43846, 1200}, {47513, 1300},
  };
  std::ostringstream s;
  for (const auto& r : kRows) s << r[0] << ", " << r[1] << "\r\n";
  return s.str();
}

std::string PressureText() {
  return "5\r\n22, 1000.0, 10.0\r\n23, 50, 2\r\n24, 2000, 100\r\n25, 900, 0\r\n26, 1500, 20\r\n";
}

namespace {

sim::PacketBuilder HousekeepingPacket(int number, std::int64_t time, std::uint8_t ad590) {
  sim::PacketBuilder p = sim::Housekeeping(2);
  p.Sequence(3, 100 + number).Time(time);
  for (int s = 1; s <= 36; ++s) {
    // The result stays within 1..40, so no sensor byte is zero, and it shifts with the packet
    // number: sensor 1 gets 20 + 1 = 21 in packet 1 and 27 + 1 = 28 in packet 2.
    p.Byte(21 + s, static_cast<std::uint8_t>((s * 13 + number * 7) % 40 + 1));
  }
  // These fixed bytes must follow the loop, which has already filled the same offsets with its
  // pattern.
  p.Byte(21 + 5, 200);   // thermocouple: negative reading, below the table
  p.Byte(21 + 33, 200);  // 28 V rail: 200 stays positive
  p.Byte(21 + 36, 230);  // RF calibration: 230 reads -26
  p.Byte(21 + 29, 250);  // docking station: unsigned
  p.Byte(21 + 28, ad590);
  return p;
}

sim::PacketBuilder DockingEvent(std::int64_t time, std::uint16_t fraction, std::uint16_t first,
                                bool lastZero) {
  sim::PacketBuilder p = sim::Event(0x0100, 55114, 64);
  p.Time(time).Word(10, fraction);
  // The 23 samples occupy the words at offsets 18 to 62. With first = 500 they run 500, 1611, 2722
  // and so on up to 500 + 22 * 1111 = 24942, which still fits in 16 bits.
  for (int s = 0; s < 23; ++s) p.Word(18 + 2 * s, static_cast<std::uint16_t>(first + 1111 * s));
  // Offset 62 is 18 + 2 * 22, the last sample.
  if (lastZero) p.Word(62, 0);
  // When first is 0, the first sample becomes 65535 while the others keep their steps 1111, 2222
  // and so on. For other values this writes the same word again.
  p.Word(18, first == 0 ? 65535 : first);
  return p;
}

}  // namespace

// The expected files depend on the values and on the order of the Add calls, so a change to either
// means making those files again.
sim::LanderFile GoldenRecording() {
  sim::LanderFile f(282);
  f.NewRecord();
  f.Add(HousekeepingPacket(1, 5400, 38));
  f.Add(sim::AuxiliaryData({{70000, 101, 1000}, {-65526, 122, 2000}, {70002, 999, 5}}));

  f.NewRecord();
  f.Add(HousekeepingPacket(2, 5460, 40));
  f.Add(DockingEvent(6000, 32768, 0, false));

  f.NewRecord();
  // The four counts start at 0 and the next sub-packet of this spectrum starts at 4, directly
  // after them. The auxiliary packet in between makes the reader hold a partly received spectrum.
  f.Add(sim::SpectrumPacket(3, 2, 0, {0x1234, 0xFFFF, 0x0010, 0x0001}));
  f.Add(sim::AuxiliaryData({{70010, 128, 32768}, {70011, 101, 65535}}));
  f.Add(sim::SpectrumPacket(3, 1, 4, {0x0100, 0x0021, 0x0FFF}));
  f.Add(sim::SpectrumPacket(2, 3, 0, {0x0042, 0x0043}));

  f.NewRecord();
  f.Add(sim::SpectrumPacket(3, 3, 2, {0x0050, 0x0061, 0x0072}));
  f.Add(HousekeepingPacket(3, 5520, 38));
  f.Add(DockingEvent(6010, 0, 300, false));

  f.NewRecord();
  f.Add(sim::Event(0x0100, 55107, 32).Time(6015));
  f.Add(DockingEvent(6020, 16384, 500, true));
  f.Add(sim::Event(0x0100, 55113, 32).Time(6021));
  return f;
}

sim::LanderFile ManySpectraRecording(std::int64_t count) {
  sim::LanderFile f(282);
  for (std::int64_t n = 1; n <= count; ++n) {
    const sim::PacketBuilder p = sim::SpectrumPacket(3, 3, 0, {0x0010}).Time(1000 + n);
    // Positions count from 1, so a packet that ends exactly on the last byte of the record gives
    // RecordSize() + 1 and still fits. Only a larger sum opens a new record.
    if (f.NextPosition() + p.SizeBytes() > f.RecordSize() + 1) f.NewRecord();
    f.Add(p);
  }
  return f;
}

ExportFixture::ExportFixture(int sensorCount) {
  fs::create_directories(dir_ / "EGSE_info");
  WriteFileBytes((dir_ / "EGSE_info" / "Sensors.txt").string(), SensorsText(sensorCount));
  WriteFileBytes((dir_ / "EGSE_info" / "N-Type.txt").string(), NTypeText());
  WriteFileBytes((dir_ / "EGSE_info" / "Pressure Sensors.txt").string(), PressureText());
  // Both pressure files hold the same rows, so the calibration is the same whichever of them is
  // read.
  WriteFileBytes((dir_ / "EGSE_info" / "Default_Pressure Sensors.txt").string(), PressureText());
}

// Reports a failed start-up or load as a test failure and returns null, so a caller must check the
// pointer before using it.
std::unique_ptr<Session> ExportFixture::Load(const std::string& file, FileFormat format,
                                             bool byteReverse) const {
  StartupResult start = StartUp(dir_.string(), dir_.string());
  if (!start.session) {
    ADD_FAILURE() << "start-up failed: " << (start.error ? start.error->message : "");
    return nullptr;
  }
  auto state = std::make_unique<Session>(std::move(*start.session));
  // Set before the load, because the byte order decides how the words of the file are read.
  state->SetByteReverse(byteReverse);
  if (const LoadOutcome r = state->Load(file, format); r.Failed()) {
    ADD_FAILURE() << "load failed: " << r.Message();
    return nullptr;
  }
  return state;
}

std::unique_ptr<Session> ExportFixture::LoadGolden(bool byteReverse) {
  const std::string path = Path(byteReverse ? "golden-reversed.dat" : "golden.dat");
  // The same flag goes to the writer and the loader, so both variants should yield the same
  // telemetry. The separate file names keep the two recordings apart in one folder.
  EXPECT_TRUE(GoldenRecording().Write(path, byteReverse));
  return Load(path, FileFormat::CSS, byteReverse);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

// An expected file may end in a run of spectrum rows with no counts, written
// as one line:
//   @empty-rows FIRST..LAST once|twice "CELLS"
// "once": one row per bin, FIRST to LAST; "twice": the two rows per bin of
// the graphs layout (b, then b + 1).  CELLS is what follows the bin number
// (delimiters only; \t stands for a tab).  Every row ends in CR LF.
constexpr const char* kEmptyRows = "@empty-rows ";
// Counted in lines, not bins: a "twice" run reaches 16 with eight bins.
constexpr size_t kMinimumRun = 16;

// Each line keeps its line feed, so joining the pieces restores the text exactly. A last line
// without a line feed is kept as it is, and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string Escape(const std::string& cells) {
  std::string out;
  for (char c : cells) out += c == '\t' ? std::string("\\t") : std::string(1, c);
  return out;
}

std::string Unescape(const std::string& cells) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == '\\' && i + 1 < cells.size() && cells[i + 1] == 't') {
      out += '\t';
      ++i;
    } else {
      out += cells[i];
    }
  }
  return out;
}

std::string EmptyRow(long bin, const std::string& cells) {
  return std::to_string(bin) + cells + "\r\n";
}

// The expected text with its @empty-rows line written out.
std::string Expand(const std::string& stored) {
  std::string out;
  for (const std::string& line : SplitLines(stored)) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    if (line.rfind(kEmptyRows, 0) != 0) {
      out += line;
      continue;
    }
    long first = 0, last = 0;
    char times[8] = {};
    char cells[64] = {};
    // The widths 7 and 63 leave room for the terminating zero in the arrays of 8 and 64. The line
    // counts as readable only when all four fields were converted.
    if (std::sscanf(line.c_str() + std::strlen(kEmptyRows), "%ld..%ld %7s \"%63[^\"]\"", &first,
                    &last, times, cells) != 4) {
      ADD_FAILURE() << "unreadable line in an expected file: " << line;
      return stored;
    }
    const bool twice = std::string(times) == "twice";
    const std::string c = Unescape(cells);
    // The range is inclusive. For 5..6, "once" writes bins 5, 6 and "twice" writes 5, 6, 6, 7.
    for (long b = first; b <= last; ++b) {
      out += EmptyRow(b, c);
      if (twice) out += EmptyRow(b + 1, c);
    }
  }
  return out;
}

// The bin number and the cells of an empty spectrum row, when `line` is one.
std::optional<std::pair<long, std::string>> EmptyRowParts(const std::string& line) {
  if (line.size() < 3 || line.compare(line.size() - 2, 2, "\r\n") != 0) return std::nullopt;
  size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // The limit of six digits keeps std::stol below within the range of long.
  if (digits == 0 || digits > 6) return std::nullopt;
  const std::string cells = line.substr(digits, line.size() - 2 - digits);
  // A row with a count in it has a character other than a delimiter and is refused. The bin number
  // alone, with no delimiters, is refused too.
  if (cells.empty() || cells.find_first_not_of("\t,;") != std::string::npos) return std::nullopt;
  return std::make_pair(std::stol(line.substr(0, digits)), cells);
}

// The text to store: a long trailing run of empty spectrum rows becomes one
// @empty-rows line.
std::string Compress(const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  std::string best;
  size_t bestRun = 0;
  // Each layout is tried over the end of the text and the longer run wins. Rows in the "twice"
  // layout stop the "once" attempt early, because a bin number repeats: going backwards from 7, 6,
  // 6 the second 6 is not 5.
  for (const bool twice : {false, true}) {
    const size_t step = twice ? 2 : 1;
    size_t run = 0;
    long first = 0, last = 0;
    std::string cells;
    while (run + step <= lines.size()) {
      // The walk goes from the end towards the start. The loop condition keeps this index from
      // dropping below zero.
      const size_t at = lines.size() - run - step;
      const auto a = EmptyRowParts(lines[at]);
      // A run continues only with identical cells and a bin exactly one lower than the row or pair
      // found before.
      if (!a || (run > 0 && (a->second != cells || a->first != first - 1))) break;
      if (twice) {
        const auto b = EmptyRowParts(lines[at + 1]);
        if (!b || b->second != a->second || b->first != a->first + 1) break;
      }
      // The first row met is the one nearest the end, so it fixes the upper bound, while first
      // moves down with each step.
      if (run == 0) last = a->first;
      first = a->first;
      cells = a->second;
      run += step;
    }
    if (run >= kMinimumRun && run > bestRun) {
      bestRun = run;
      best.clear();
      for (size_t i = 0; i + run < lines.size(); ++i) best += lines[i];
      best += kEmptyRows + std::to_string(first) + ".." + std::to_string(last) +
              (twice ? " twice \"" : " once \"") + Escape(cells) + "\"\r\n";
    }
  }
  // The short form is used only if it expands to the same bytes. For example, 32 tabs escape to 64
  // characters, Expand reads only 63 of them, and the full text is stored instead.
  return bestRun > 0 && Expand(best) == text ? best : text;
}

// The lines that differ, as a hunk: the common head and tail are left out.
std::string Difference(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> e = SplitLines(expected);
  const std::vector<std::string> a = SplitLines(actual);
  size_t head = 0;
  while (head < e.size() && head < a.size() && e[head] == a[head]) ++head;
  size_t tail = 0;
  // The tail may not reach into the lines already counted as head. With expected lines a, a and
  // the single actual line a, head is 1 and tail stays 0, so one removed line is shown.
  while (tail < e.size() - head && tail < a.size() - head &&
         e[e.size() - 1 - tail] == a[a.size() - 1 - tail]) {
    ++tail;
  }
  auto visible = [](std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    std::string out;
    for (char c : s) out += c == '\t' ? std::string("<TAB>") : std::string(1, c);
    return out;
  };
  constexpr size_t kShown = 20;
  std::ostringstream s;
  s << "@@ line " << head + 1 << " @@\n";
  for (size_t i = head, n = 0; i < e.size() - tail; ++i, ++n) {
    // Each side shows at most 20 lines and then the number left out, so a large difference keeps
    // the test log readable.
    if (n == kShown) {
      s << "- ... (" << e.size() - tail - i << " more)\n";
      break;
    }
    s << "- " << visible(e[i]) << "\n";
  }
  for (size_t i = head, n = 0; i < a.size() - tail; ++i, ++n) {
    if (n == kShown) {
      s << "+ ... (" << a.size() - tail - i << " more)\n";
      break;
    }
    s << "+ " << visible(a[i]) << "\n";
  }
  return s.str();
}

// Unset, empty, "0" and "false" all mean no CI; any other value means CI.
bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0' && std::string(ci) != "0" && std::string(ci) != "false";
}

std::string GoldenPath(const std::string& name) {
  return std::string(TAVIRON_SOURCE_DIR) + "/tests/core/export/golden/" + name;
}

}  // namespace

std::string ReadGolden(const std::string& name) { return Expand(ReadFileBytes(GoldenPath(name))); }

void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = GoldenPath(name);
  // A missing file counts as empty text, so in update mode the whole new file is printed as added
  // lines.
  const std::string expected = fs::exists(path) ? ReadGolden(name) : std::string();
  const char* update = std::getenv("TAVIRON_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    if (UnderCi()) {
      ADD_FAILURE() << "TAVIRON_UPDATE_GOLDEN=1 is refused under CI: expected files are "
                       "changed by a person, who reviews the difference";
      return;
    }
    const std::string stored = Compress(actual);
    // Compares the stored bytes rather than the expanded text, so a file whose content is right
    // but could be stored shorter is still rewritten.
    if (fs::exists(path) && ReadFileBytes(path) == stored) return;
    std::cout << "updating " << path << "\n"
              << (expected == actual ? std::string("(the same text, stored shorter)\n")
                                     : Difference(expected, actual));
    WriteFileBytes(path, stored);
    return;
  }
  // The check stands after the update branch, since an update may create the file. ASSERT_TRUE
  // returns from the function on failure, which needs a void return type.
  ASSERT_TRUE(fs::exists(path)) << "missing expected file " << path;
  if (expected == actual) return;
  ADD_FAILURE() << name << " differs from the expected file (- expected, + written; tabs as "
                << "<TAB>):\n"
                << Difference(expected, actual) << "(" << expected.size() << " bytes expected, "
                << actual.size() << " written)";
}

}  // namespace taviron::export_test
