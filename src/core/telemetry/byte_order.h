#pragma once

// The byte order of binary telemetry files: the one rule by which every
// word is read (Get_Word, the classification passes, the sensor bytes), and
// the check whether a file reads far better the other way.
//
// The rule: a 16-bit word's first byte in the file is its high byte, or,
// when Byte Reverse is set, its low byte; packet byte o of a packet is then
// file byte o, or its partner o XOR 1.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/telemetry/packet_store.h"

namespace taviron {

inline constexpr std::uint16_t WordOf(std::uint8_t first, std::uint8_t second, bool byteReverse) {
  return byteReverse ? static_cast<std::uint16_t>(second << 8 | first)
                     : static_cast<std::uint16_t>(first << 8 | second);
}

// The offset in the file of packet byte o (from the packet's first byte).
inline constexpr std::int64_t PacketByteOffset(std::int64_t o, bool byteReverse) {
  return byteReverse ? (o ^ 1) : o;
}

// The `n` words at `bytes` by the rule, read at once: a copy in the
// machine's own order, swapped when that is not the file's.
inline __attribute__((always_inline)) void ReadWordsAt(const std::uint8_t* bytes, bool byteReverse,
                                                       std::uint16_t* words, size_t n) {
  std::memcpy(words, bytes, n * sizeof(std::uint16_t));
  if (byteReverse != (std::endian::native == std::endian::little)) {
    for (size_t i = 0; i < n; ++i)
      words[i] = static_cast<std::uint16_t>(words[i] << 8 | words[i] >> 8);
  }
}

// Whether a binary file reads far better in the other byte order.  A file
// read in the wrong order classifies almost every lander packet as one
// unknown packet; the check looks at the identifier of the first instrument
// packet of the first lander packets in both orders.  It never changes the
// order itself: Byte Reverse keeps its meaning, the user decides.
struct ByteOrderCheck {
  std::int64_t records = 0;        // lander packets looked at (empty slots left out)
  std::int64_t knownAsRead = 0;    // with a known identifier in the order read
  std::int64_t knownReversed = 0;  // ... in the other order
  // Nearly every record unknown as read, and most known the other way.
  bool otherOrderBetter = false;
};

// Lander packets (empty slots left out) after which the byte order of a
// log being written is taken as settled: its first polls are looked at
// until it has this many.
inline constexpr std::int64_t kByteOrderSettledRecords = 64;

// Looks at up to `maxRecords` lander packets of `path` (a binary format).
ByteOrderCheck CheckByteOrder(const std::string& path, FileFormat format, bool byteReverse,
                              std::int64_t maxRecords = 2000);

}  // namespace taviron
