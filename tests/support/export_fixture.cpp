#include "support/export_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "core/export/housekeeping_export.h"

namespace taviron::export_test {

namespace fs = std::filesystem;

std::string SensorsText(int count) {
  std::ostringstream s;
  s << count << "\r\n";
  for (int i = 1; i <= count; ++i) {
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
    p.Byte(21 + s, static_cast<std::uint8_t>((s * 13 + number * 7) % 40 + 1));
  }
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
  for (int s = 0; s < 23; ++s) p.Word(18 + 2 * s, static_cast<std::uint16_t>(first + 1111 * s));
  if (lastZero) p.Word(62, 0);
  p.Word(18, first == 0 ? 65535 : first);
  return p;
}

}  // namespace

sim::LanderFile GoldenRecording() {
  sim::LanderFile f(282);
  f.NewRecord();
  f.Add(HousekeepingPacket(1, 5400, 38));
  f.Add(sim::AuxiliaryData({{70000, 101, 1000}, {-65526, 122, 2000}, {70002, 999, 5}}));

  f.NewRecord();
  f.Add(HousekeepingPacket(2, 5460, 40));
  f.Add(DockingEvent(6000, 32768, 0, false));

  f.NewRecord();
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

ExportFixture::ExportFixture(int sensorCount) {
  std::random_device rd;
  dir_ = fs::temp_directory_path() /
         ("taviron-export-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  fs::create_directories(dir_ / "EGSE_info");
  WriteFileBytes((dir_ / "EGSE_info" / "Sensors.txt").string(), SensorsText(sensorCount));
  WriteFileBytes((dir_ / "EGSE_info" / "N-Type.txt").string(), NTypeText());
  WriteFileBytes((dir_ / "EGSE_info" / "Pressure Sensors.txt").string(), PressureText());
  WriteFileBytes((dir_ / "EGSE_info" / "Default_Pressure Sensors.txt").string(), PressureText());
}

ExportFixture::~ExportFixture() {
  std::error_code ec;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir_, ec);
}

std::unique_ptr<Session> ExportFixture::Load(const std::string& file, FileFormat format,
                                             bool byteReverse) const {
  StartupResult start = StartUp(dir_.string(), dir_.string());
  if (!start.session) {
    ADD_FAILURE() << "start-up failed: " << (start.error ? start.error->message : "");
    return nullptr;
  }
  auto state = std::make_unique<Session>(std::move(*start.session));
  state->SetByteReverse(byteReverse);
  if (const LoadOutcome r = state->Load(file, format); r.Failed()) {
    ADD_FAILURE() << "load failed: " << r.Message();
    return nullptr;
  }
  return state;
}

std::unique_ptr<Session> ExportFixture::LoadGolden(bool byteReverse) {
  const std::string path = Path(byteReverse ? "golden-reversed.dat" : "golden.dat");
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

void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(TAVIRON_SOURCE_DIR) + "/tests/core/export/golden/" + name;
  const char* update = std::getenv("TAVIRON_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteFileBytes(path, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << "missing expected file " << path;
  const std::string expected = ReadFileBytes(path);
  if (expected == actual) return;
  size_t line = 1;
  size_t start = 0;
  for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    if (expected[i] != actual[i]) break;
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  auto lineAt = [start](const std::string& s) {
    const size_t end = s.find('\n', start);
    return start < s.size() ? s.substr(start, end == std::string::npos ? end : end - start)
                            : std::string("<end of file>");
  };
  ADD_FAILURE() << name << " differs from the expected file at line " << line
                << "\n expected: " << lineAt(expected) << "\n   actual: " << lineAt(actual)
                << "\n (" << expected.size() << " bytes expected, " << actual.size() << " written)";
}

}  // namespace taviron::export_test
