#pragma once

// The auxiliary data packet: where its readings stand and how a reading's
// lander time is made of its two words.  The auxiliary data window, the
// auxiliary export, the archive and the short-test data all read readings
// by this one layout.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/telemetry/packet_ids.h"

namespace taviron {

// Packet bytes from the first byte of the packet.
inline constexpr int kAuxReadingCountByte = 18;
// A packet carries at most this many readings; one that announces more is
// read to this many.
inline constexpr int kMaxAuxReadings = 29;
// Reading j (1-based): time high word at 12 + 8j, time low word at 14 + 8j,
// channel identifier at 16 + 8j, ADC word at 18 + 8j.
inline constexpr int AuxTimeHighOffset(int j) { return 12 + 8 * j; }
inline constexpr int AuxTimeLowOffset(int j) { return 14 + 8 * j; }
inline constexpr int AuxChannelOffset(int j) { return 16 + 8 * j; }
inline constexpr int AuxWordOffset(int j) { return 18 + 8 * j; }

// A reading's lander time from its two words, by the packet header's rule.
inline constexpr std::int64_t AuxLanderTime(std::uint16_t high, std::uint16_t low) {
  return LanderTimeOfWords(high, low);
}

// One reading of an auxiliary data packet.
struct AuxiliaryReading {
  std::int64_t LanderTime = 0;
  std::uint16_t ChannelId = 0;
  std::uint16_t Word = 0;
};

// The number of readings read from a packet whose count word is `announced`.
inline int AuxReadingsRead(std::int64_t announced) {
  return static_cast<int>(std::clamp<std::int64_t>(announced, 0, kMaxAuxReadings));
}

// Reading j of a packet, through a word source (packet byte offset to word).
template <typename WordAt>
AuxiliaryReading ReadAuxiliaryReading(WordAt&& word, int j) {
  AuxiliaryReading r;
  r.LanderTime = AuxLanderTime(word(AuxTimeHighOffset(j)), word(AuxTimeLowOffset(j)));
  r.ChannelId = word(AuxChannelOffset(j));
  r.Word = word(AuxWordOffset(j));
  return r;
}

}  // namespace taviron
