#pragma once

// A recording: the instrument packets of a session in the order the lander
// received them, with the idle lander packets in between.  It is written in
// any of the five telemetry formats: binary files pack the packets back to
// back into 282- or 280-byte lander packets, OSK files hold one packet per
// record.  The recording also knows how the workstation will classify what
// it writes, so tests and the sample description can state the counts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/telemetry/packet_store.h"
#include "simulator/telemetry_builder.h"

namespace taviron::sim {

// The formats are the workstation's own (telemetry_format.h).
using SimFormat = FileFormat;

// A name of the format table (any case); nullopt otherwise.
inline std::optional<SimFormat> ParseSimFormat(std::string_view name) { return ParseFormat(name); }
inline std::string_view SimFormatName(SimFormat format) { return FormatName(format); }
// 282, 280, or 0 for OSK.
inline int SimRecordSize(SimFormat format) { return RecordSize(format); }

// One element of a recording.
struct RecordedItem {
  enum class Kind { Packet, Idle, EndRecord } kind = Kind::Packet;
  std::vector<std::uint8_t> bytes;  // packet bytes, words high byte first
  bool closesRecord = false;
};

class Recording {
 public:
  // Appends a packet; `closesRecord` ends its lander packet after it (the
  // workstation cannot read past a packet of unknown identifier either).
  void Add(const PacketBuilder& packet, bool closesRecord = false);
  // An idle lander packet: no instrument packet at all.
  void AddIdle();
  // Ends the current lander packet; the next packet starts a new one.
  void EndRecord();

  // The file contents in a format.  Binary formats swap the bytes of every
  // word when byteReverse is set; OSK files ignore it.
  std::vector<std::uint8_t> FileBytes(SimFormat format, bool byteReverse) const;
  LanderFile ToLanderFile(int recordSize) const;
  OskFile ToOskFile() const;
  bool Write(const std::string& path, SimFormat format, bool byteReverse) const;

  // The counters the workstation's classification arrives at for the file
  // written in `format`.
  PacketCounts ExpectedCounts(SimFormat format) const;
  // 1-based ScienceList position of packet `packetIndex` (0-based index of
  // Add calls), or 0 when it is no science packet.
  std::int64_t SciencePosition(int packetIndex) const;

 private:
  std::vector<RecordedItem> items_;
};

}  // namespace taviron::sim
