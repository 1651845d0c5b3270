#pragma once

// The instrument packet identifiers: the 16-bit packet identification word
// of binary files and the application process identifier of OSK records.

#include <cstdint>

namespace taviron {

inline constexpr std::uint16_t kHousekeepingId = 0x0F34;
inline constexpr std::uint16_t kEventId = 0x0F37;
inline constexpr std::uint16_t kAcceptanceId = 0x0F31;
inline constexpr std::uint16_t kMemoryDumpId = 0x0F39;
inline constexpr std::uint16_t kScienceId = 0x0F3C;
inline constexpr std::uint16_t kEmptyId = 0x0000;

// OSK value 5: the application process identifier in decimal.
inline constexpr int kOskHousekeepingProcess = 1844;
inline constexpr int kOskEventProcess = 1847;
inline constexpr int kOskAcceptanceProcess = 1841;
inline constexpr int kOskMemoryDumpProcess = 1849;
inline constexpr int kOskScienceProcess = 1852;

// One of the five identifiers of instrument packets (not the empty slot).
inline bool IsKnownPacketId(std::uint16_t id) {
  return id == kHousekeepingId || id == kEventId || id == kAcceptanceId || id == kMemoryDumpId ||
         id == kScienceId;
}

// A lander time from its high and low words (packet header words 6 and 8,
// and the time words of an auxiliary reading): a high word above 32767
// counts as -1.
inline constexpr std::int64_t LanderTimeOfWords(std::uint16_t high, std::uint16_t low) {
  const std::int64_t hi = high > 32767 ? -1 : high;
  return hi * 65536 + low;
}

}  // namespace taviron
