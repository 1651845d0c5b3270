/*
 * Builds artificial short-form tests and loads them into a session started on a generated
 * configuration folder. A reading's number and the mode decide its sensor and role, the role
 * decides the raw word, and blocks of 29 readings then become auxiliary data packets. The sensor
 * table and the readings take their channels from the same function, which keeps them in step.
 * Range files start out with mostly very wide limits, and tests narrow or replace them as needed.
 */
#include "support/short_test_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace taviron::testing_shorttest {

namespace fs = std::filesystem;

namespace {

// Fixed words depend on the sensor alone. Off and On apply to the two current sensors, Initial and
// Final to temperature sensors.
enum class Role { Unused, Fixed, Off, On, Initial, Final };
struct ReadingRole {
  int sensor = 0;
  Role role = Role::Unused;
};

constexpr int kSensorRows[] = {22, 23, 24, 25, 26, 28, 29, 30, 31, 36};
// The order is that of the heater groups in the readings, not of the sensor numbers.
constexpr int kHeaterSensors[] = {17, 18, 16, 19, 21, 7};
constexpr int kLargeReactorSensors[] = {1, 2, 3, 4, 5};
constexpr int kSmallReactorSensors[] = {6, 8, 9, 27, 10};
constexpr int kLValveSensors[] = {11, 12, 13, 14, 15};

// Maps reading n, counted from 1, to its sensor and role. The first twelve readings are repeated
// after offset k with the same sensors, so n = 6 and n = k + 6 both give sensor 28. Numbers
// outside every range come back as unused.
ReadingRole RoleOf(int n, ShortTestMode mode) {
  const int k = FinalReadingOffset(mode);
  if (n >= 1 && n <= 10) return {kSensorRows[n - 1], Role::Fixed};
  if (n >= k + 1 && n <= k + 10) return {kSensorRows[n - k - 1], Role::Fixed};
  if (n == 11 || n == k + 11) return {32, Role::Fixed};
  if (n == 12 || n == k + 12) return {33, Role::Fixed};
  if (n >= 13 && n <= 24) {
    // Injector valves: 4v+9 / 4v+10 before, 4v+11 / 4v+12 on.
    const int o = (n - 13) % 4;
    // Odd readings are the 5 V current and even ones the 28 V current. For n = 15, o is 2, which
    // gives the 5 V current switched on.
    const int sensor = n % 2 == 1 ? k5VCurrentSensor : k28VCurrentSensor;
    return {sensor, o >= 2 ? Role::On : Role::Off};
  }
  if (n >= 25 && n <= 110) {
    // Valves: before 5 V, before 28 V, unused, on 5 V, on 28 V, on 5 V, on 28 V.
    static const ReadingRole kValve[] = {
        {k5VCurrentSensor, Role::Off}, {k28VCurrentSensor, Role::Off}, {0, Role::Unused},
        {k5VCurrentSensor, Role::On},  {k28VCurrentSensor, Role::On},  {k5VCurrentSensor, Role::On},
        {k28VCurrentSensor, Role::On}};
    // The range is twelve groups of seven plus two. Readings 109 and 110 wrap round to the two Off
    // entries and so serve as the before readings of the first heater.
    return kValve[(n - 25) % 7];
  }
  // Heaters (111..158) and Cruise Phase L-valves (179..218): before 5 V,
  // before 28 V, initial temperature, on 5 V, on 28 V, on 5 V, on 28 V,
  // final temperature.
  auto eightGroup = [](int o, int tempSensor) -> ReadingRole {
    switch (o) {
      case 0:
        return {k5VCurrentSensor, Role::Off};
      case 1:
        return {k28VCurrentSensor, Role::Off};
      case 2:
        return {tempSensor, Role::Initial};
      case 3:
      case 5:
        return {k5VCurrentSensor, Role::On};
      case 4:
      case 6:
        return {k28VCurrentSensor, Role::On};
      // Callers pass a remainder of 8, so this is position 7.
      default:
        return {tempSensor, Role::Final};
    }
  };
  if (n >= 111 && n <= 158) {
    // 157 and 158 are the after readings of the last heater.
    return eightGroup((n - 109) % 8, kHeaterSensors[std::min((n - 109) / 8, 5)]);
  }
  if (n >= 159 && n <= 168) {
    // The same five sensors are read twice: 159 is sensor 1 initially and 164 is sensor 1 at the
    // end.
    return {kLargeReactorSensors[(n - 159) % 5], n <= 163 ? Role::Initial : Role::Final};
  }
  if (n >= 169 && n <= 178) {
    return {kSmallReactorSensors[(n - 169) % 5], n <= 173 ? Role::Initial : Role::Final};
  }
  if (mode == ShortTestMode::CruisePhase && n >= 179 && n <= 218) {
    // Five groups of eight fill 179 to 218 exactly, so the index stays within 0 to 4. Reading 187
    // opens the second group, that of sensor 12.
    return eightGroup((n - 179) % 8, kLValveSensors[(n - 179) / 8]);
  }
  // Here the L-valves go in pairs: 179..188 and 189..198 hold two initial and two final
  // temperatures around shared current readings. The fifth valve has 199..206 to itself. Irregular
  // group lengths rule out the remainder arithmetic used above.
  if (mode == ShortTestMode::Eaft && n >= 179 && n <= 206) {
    switch (n) {
      case 179:
      case 189:
      case 199:
        return {k5VCurrentSensor, Role::Off};
      case 180:
      case 190:
      case 200:
        return {k28VCurrentSensor, Role::Off};
      case 183:
      case 185:
      case 193:
      case 195:
      case 202:
      case 204:
        return {k5VCurrentSensor, Role::On};
      case 184:
      case 186:
      case 194:
      case 196:
      case 203:
      case 205:
        return {k28VCurrentSensor, Role::On};
      case 181:
        return {kLValveSensors[0], Role::Initial};
      case 182:
        return {kLValveSensors[1], Role::Initial};
      case 187:
        return {kLValveSensors[0], Role::Final};
      case 188:
        return {kLValveSensors[1], Role::Final};
      case 191:
        return {kLValveSensors[2], Role::Initial};
      case 192:
        return {kLValveSensors[3], Role::Initial};
      case 197:
        return {kLValveSensors[2], Role::Final};
      case 198:
        return {kLValveSensors[3], Role::Final};
      case 201:
        return {kLValveSensors[4], Role::Initial};
      case 206:
        return {kLValveSensors[4], Role::Final};
      default:
        return {};
    }
  }
  return {};
}

// Volts per count differ between sensors, so words cannot be compared across them: 8192 stands for
// 5.0 V on sensor 32, while 9216 stands for 28.125 V on sensor 33.
std::uint16_t FixedWord(int sensor) {
  switch (sensor) {
    case 28:
      return kAd590Word;
    case 30:
    case 36:
      return 1024;
    case 32:
      return 8192;  // 5.0 V
    case 33:
      return 9216;  // 28.125 V
    default:
      return 4096;  // 1.25 V
  }
}

void WriteText(const fs::path& path, const std::string& text) {
  // Missing folders are created here, so callers need not prepare any before writing.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace

// Sensors 30 and 35 leave the s + 1 pattern, yet all 36 channels remain distinct.
std::uint16_t ChannelOfSensor(int sensor) {
  if (sensor == 30) return 64;
  if (sensor == 35) return 144;
  return static_cast<std::uint16_t>(sensor + 1);
}

FixtureReadings PassingReadings(ShortTestMode mode) {
  FixtureReadings readings{};
  for (int n = 1; n <= 232; ++n) {
    const ReadingRole r = RoleOf(n, mode);
    FixtureReading& out = readings[static_cast<size_t>(n)];
    // Unused readings keep their initial values; index 0 is never filled because readings count
    // from 1.
    if (r.role == Role::Unused || r.sensor == 0) continue;
    out.channel = ChannelOfSensor(r.sensor);
    // Off and On occur with the two current sensors only, so anything that is not the 5 V one is
    // the 28 V one.
    const bool rail5 = r.sensor == k5VCurrentSensor;
    switch (r.role) {
      case Role::Fixed:
        out.word = FixedWord(r.sensor);
        break;
      case Role::Off:
        out.word = rail5 ? kOffCurrentWord5 : kOffCurrentWord28;
        break;
      case Role::On:
        out.word = rail5 ? kOnCurrentWord5 : kOnCurrentWord28;
        break;
      case Role::Initial:
        out.word = kInitialTempWord;
        break;
      case Role::Final:
        out.word = kFinalTempWord;
        break;
      case Role::Unused:
        break;
    }
  }
  // This must follow the loop, which gives reading 1 the channel of sensor 22, namely 23. Only the
  // channel is replaced; the word stays 4096.
  readings[1].channel = static_cast<std::uint16_t>(FirstChannelWord(mode));
  return readings;
}

std::string RangeFileText(const std::map<int, RangeLimits>& records) {
  std::string text;
  for (int n = 1; n <= 38; ++n) {
    RangeLimits limits{-100000, 100000, -100000, 100000, -100000, 100000};
    if (n == 36) limits = {0, 0, 0, 0, 380, 700};
    // A caller's record is applied last and so also overrides the special row 36. Keys outside
    // 1..38 have no effect.
    if (auto it = records.find(n); it != records.end()) limits = it->second;
    text += "\"Item " + std::to_string(n) + "\"";
    for (double v : limits) {
      std::ostringstream s;
      // Default stream precision is six significant digits: 100000 is written in full, but 1234567
      // would become 1.23457e+06.
      s << v;
      text += ", " + s.str();
    }
    text += "\r\n";
  }
  return text;
}

// Readings, time and sequence number follow from the slot number, not from its place in the list,
// so omitting a slot leaves a real gap. With q0 = 200 and t0 = 7000, slot 3 carries readings
// 59..87, sequence number 202 and time 7020. Slots 1 to 8 cover all 232 readings.
std::vector<sim::PacketBuilder> TestPackets(const FixtureReadings& readings, int q0,
                                            std::int64_t t0, const std::vector<int>& slots) {
  std::vector<sim::PacketBuilder> packets;
  for (int s : slots) {
    std::vector<sim::AuxReading> aux;
    const std::int64_t time = t0 + 10 * (s - 1);
    for (int j = 1; j <= 29; ++j) {
      const FixtureReading& r = readings[static_cast<size_t>((s - 1) * 29 + j)];
      aux.push_back({time, r.channel, r.word});
    }
    packets.push_back(sim::AuxiliaryData(aux).Sequence(3, q0 + s - 1).Time(time));
  }
  return packets;
}

sim::PacketBuilder RfReport(std::int64_t time, std::uint16_t rfWord) {
  return sim::Event(0x0100, 55113, 64).Time(time).Word(56, rfWord);
}

void ShortTestFixture::SetUp() {
  const fs::path base = dir_ / "Egse";
  baseDir_ = base.string();
  std::string ntype;
  for (int t = -300; t <= 2100; t += 100) {
    // EMF is 40 times the temperature, so the table runs from -12000 at -300 to 84000 at 2100.
    ntype += std::to_string(40 * t) + ", " + std::to_string(t) + "\r\n";
  }
  WriteText(base / "EGSE_info" / "N-Type.txt", ntype);
  std::string sensors = "36\r\n";
  for (int s = 1; s <= 36; ++s) {
    sensors += "\"Sensor " + std::to_string(s) + "\", " + std::to_string(20 + s) + ", " +
               std::to_string(ChannelOfSensor(s)) + ", 8, \"Label " + std::to_string(s) + "\"\r\n";
  }
  WriteText(base / "EGSE_info" / "Sensors.txt", sensors);
  std::string pressure = "5\r\n";
  for (int s = 22; s <= 26; ++s) pressure += std::to_string(s) + ", 1000, 0\r\n";
  WriteText(base / "EGSE_info" / "Pressure Sensors.txt", pressure);
  for (const char* format : {"CSS", "GRM", "OSK"}) {
    WriteRanges(format, "Cruise Phase", RangeFileText());
    WriteRanges(format, "EAFT", RangeFileText());
  }
  StartupResult start = StartUp(dir_.string(), baseDir_);
  ASSERT_TRUE(start.session) << (start.error ? start.error->message : "start-up failed");
  state_ = std::move(start.session);
}

// The session is released before the fixture's members are destroyed.
void ShortTestFixture::TearDown() { state_.reset(); }

// The whole file is replaced, so a test can call this after SetUp to override the default ranges.
void ShortTestFixture::WriteRanges(const std::string& format, const std::string& mode,
                                   const std::string& text) {
  WriteText(fs::path(baseDir_) / "EGSE_info" / "Test Ranges" / (format + " " + mode + " Mode.txt"),
            text);
}

std::string ShortTestFixture::LoadPackets(const std::vector<sim::PacketBuilder>& packets,
                                          FileFormat format, bool byteReverse) {
  // Every load reuses this path, so a later one overwrites the file of an earlier one.
  const std::string path = Path("test.dat");
  if (format == FileFormat::OSK) {
    sim::OskFile osk;
    for (const auto& p : packets) osk.AddPacket(p);
    EXPECT_TRUE(osk.Write(path));
  } else {
    sim::LanderFile file(RecordSize(format));
    for (const auto& p : packets) {
      file.NewRecord();
      file.Add(p);
    }
    EXPECT_TRUE(file.Write(path, byteReverse));
  }
  // Set before Load, which has to read the records in the order they were written.
  state_->SetByteReverse(byteReverse);
  const LoadOutcome r = state_->Load(path, format);
  EXPECT_FALSE(r.Failed()) << r.Message();
  return path;
}

std::vector<sim::PacketBuilder> ShortTestFixture::WholeTest(const FixtureReadings& readings,
                                                            const std::vector<int>& slots) {
  std::vector<sim::PacketBuilder> packets = {sim::Housekeeping(2).Time(10)};
  for (auto& p : TestPackets(readings, 200, 7000, slots)) packets.push_back(p);
  // Slot 8 is timed 7070, so the report at 7100 comes after every packet of a test made of slots 1
  // to 8.
  packets.push_back(RfReport(7100, kRfWord));
  return packets;
}

}  // namespace taviron::testing_shorttest
