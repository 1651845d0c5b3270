#pragma once

// The words of the information packet on show: W1..W32 as unsigned 16-bit
// values and H1..H32 as their hexadecimal texts, read from the telemetry
// file, and the raw-words grids of the information window.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/display/display_list.h"
#include "core/telemetry/osk_file.h"
#include "core/telemetry/packet_reader.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// An information packet is shown and decoded from its first 64 bytes.
inline constexpr int kMaxInformationBytes = 64;
inline constexpr int kMaxInformationWords = kMaxInformationBytes / 2;

class InformationWords {
 public:
  // Number of words the packet's bytes cover (0..32).  A packet of an odd
  // number of bytes ends in a half word that holds its last byte.
  int Count() const { return count_; }
  // Word k (1-based); words past the packet read as 0.
  std::uint16_t Word(int k) const;
  // Text of word k: four upper-case hexadecimal digits, high byte first; a
  // half word shows only its byte (two digits); words past the packet read
  // "0000".
  const std::string& Hex(int k) const;

  // Reads the first min(PacketLength, 64) bytes of the entry's packet.  An
  // entry without a length (empty and unknown slots) covers no words.
  void Load(PacketReader& reader, const PacketEntry& entry);
  void Clear();

 private:
  std::array<std::uint16_t, kMaxInformationWords + 1> words_{};
  std::array<std::string, kMaxInformationWords + 1> texts_{};
  int count_ = 0;
};

// Grid positions, in twips of the raw-words area.
inline constexpr double kRawColumnWidth = 700;
inline constexpr double kRawRowHeight = 250;

// Words 1..Count() in blue, eight to a row, with a gap after the fourth
// column: x = 200, 900, 1600, 2300, 3210, 3910, 4610, 5310; y = 0, 250, ...
DisplayList RawWordsDisplay(const InformationWords& words);

// The 136 values of an OSK record (record[1..136]) in blue, eight to a row
// without a gap: x = 200, 900, ..., 5100.
DisplayList OskValuesDisplay(const std::vector<OskValue>& record);

}  // namespace taviron
