#pragma once

// Shared fixture of the information packet tests: a configuration folder
// with a sensor table, a telemetry file built from a few packets, and the
// view of one packet as the information window builds it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/information/information_display.h"
#include "core/shell/session.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron::testing_info {

// Channel identifiers of the fixture's sensor table.  Sensor s has channel
// 0x0100 + s and label "Sensor s", except for the ones named here.
inline constexpr std::uint16_t kHeaterChannel = 0x0122;  // sensor 34, "Heater current" (mA)
inline constexpr std::uint16_t kAd590Channel = 0x011C;   // sensor 28, "AD590 sensor" (oC)
inline constexpr std::uint16_t kTwinChannel = 0x0200;  // sensors 10 "First twin", 12 "Second twin"
inline constexpr std::uint16_t kMissingChannel = 0x0777;  // no sensor

// Word k (1-based, high byte first) of a packet: offset 2k - 2.
sim::PacketBuilder& SetWord(sim::PacketBuilder& packet, int k, std::uint16_t value);
sim::PacketBuilder WithWords(sim::PacketBuilder packet,
                             const std::vector<std::pair<int, std::uint16_t>>& words);

class InformationTest : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const std::string& BaseDir() const { return baseDir_; }
  Session& State() { return *state_; }

  // Writes the packets, one lander packet each, as a file of `format`
  // (282 or 280 bytes a record; written low byte first when byteReverse)
  // and loads it with that byte order.  Returns the file's path.
  std::string LoadPackets(const std::vector<sim::PacketBuilder>& packets, bool byteReverse = false,
                          FileFormat format = FileFormat::CSS);
  // Information entry number of packet i (0-based) of the last load.
  std::int64_t EntryOf(int i) const;
  InformationDisplay View(int i) { return BuildInformationDisplay(*state_, EntryOf(i)); }
  // Loads one packet and decodes it.
  InformationDisplay ViewOne(const sim::PacketBuilder& packet, bool byteReverse = false);

  test::TempDir tmp_{"info"};
  std::filesystem::path dir_ = tmp_.Path();
  std::string baseDir_;
  std::optional<Session> state_;
};

}  // namespace taviron::testing_info
