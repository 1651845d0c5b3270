/*
 * Prepares a small configuration folder and starts a session on it, then turns packets built by a
 * test into a telemetry file that the session loads. SetUp must have succeeded first, because the
 * loading and viewing helpers dereference the session it stores. Each packet gets a lander record
 * of its own, and the lookup of information entries relies on that one-to-one order.
 */
#include "support/information_fixture.h"

#include <unistd.h>

#include <fstream>

namespace taviron::testing_info {

namespace fs = std::filesystem;

sim::PacketBuilder& SetWord(sim::PacketBuilder& packet, int k, std::uint16_t value) {
  return packet.Word(2 * k - 2, value);
}

sim::PacketBuilder WithWords(sim::PacketBuilder packet,
                             const std::vector<std::pair<int, std::uint16_t>>& words) {
  for (const auto& [k, v] : words) SetWord(packet, k, v);
  return packet;
}

namespace {

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string SensorsText() {
  std::string text = "36\n";
  for (int s = 1; s <= 36; ++s) {
    int channel = 0x0100 + s;
    std::string label = "Sensor " + std::to_string(s);
    if (s == 34) label = "Heater current";
    if (s == 28) label = "AD590 sensor";
    // Sensors 10 and 12 share channel 512, so no row holds 0x010A or 0x010C. An ordinary row, such
    // as that of sensor 1, reads "S1", 21, 257, 8, "Sensor 1".
    if (s == 10) {
      channel = kTwinChannel;
      label = "First twin";
    }
    if (s == 12) {
      channel = kTwinChannel;
      label = "Second twin";
    }
    text += "\"S" + std::to_string(s) + "\", " + std::to_string(20 + s) + ", " +
            std::to_string(channel) + ", 8, \"" + label + "\"\n";
  }
  return text;
}

}  // namespace

void InformationTest::SetUp() {
  fs::create_directories(dir_ / "cfg" / "EGSE_info");
  WriteText(dir_ / "cfg/EGSE_info/N-Type.txt", "-1000,-40\n0,0\n1000,40\n2000,80\n3000,120\n");
  WriteText(dir_ / "cfg/EGSE_info/Sensors.txt", SensorsText());
  WriteText(dir_ / "cfg/EGSE_info/Pressure Sensors.txt",
            "5\n22, 50, 2\n23, 50, 2\n24, 50, 2\n25, 50, 2\n26, 50, 2\n");
  baseDir_ = (dir_ / "cfg").string();
  StartupResult r = StartUp(dir_.string(), baseDir_);
  // A fatal failure here leaves state_ empty, and googletest then skips the test body.
  ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
  state_ = std::move(r.session);
}

std::string InformationTest::LoadPackets(const std::vector<sim::PacketBuilder>& packets,
                                         bool byteReverse, FileFormat format) {
  const std::string path = Path(std::string("packets.") + std::string(FormatName(format)));
  if (format == FileFormat::OSK) {
    sim::OskFile osk;
    for (const auto& p : packets) osk.AddPacket(p);
    EXPECT_TRUE(osk.Write(path));
  } else {
    sim::LanderFile file(RecordSize(format));
    for (const auto& p : packets) file.NewRecord().Add(p);
    EXPECT_TRUE(file.Write(path, byteReverse));
  }
  // The byte order has to be in place before Load reads the file, and must match the order the
  // file was written in.
  state_->SetByteReverse(byteReverse);
  const LoadOutcome r = state_->Load(path, format);
  EXPECT_FALSE(r.Failed()) << r.Message();
  return path;
}

// Packet i is sought as lander packet i + 1, so i = 0 matches number 1. The list itself counts
// from 1, which leaves 0 free to mean not found.
std::int64_t InformationTest::EntryOf(int i) const {
  const EntryList& list = state_->Store().InformationList;
  for (std::int64_t k = 1; k <= list.Count(); ++k) {
    if (list[k].LanderPacketNumber == i + 1) return k;
  }
  ADD_FAILURE() << "no information entry in lander packet " << i + 1;
  return 0;
}

InformationDisplay InformationTest::ViewOne(const sim::PacketBuilder& packet, bool byteReverse) {
  LoadPackets({packet}, byteReverse);
  InformationDisplay view = View(0);
  EXPECT_TRUE(view.valid);
  return view;
}

}  // namespace taviron::testing_info
