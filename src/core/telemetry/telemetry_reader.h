#pragma once

// How the files of one format are read.  The loader counts and classifies a
// file through its format's reader, the real-time poll grows the store
// through it, and the packet reader gets the words of each packet from the
// packet source it opens.  A format's descriptor (telemetry_format.h) makes
// its reader.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/telemetry/loader.h"
#include "core/telemetry/osk_file.h"
#include "core/telemetry/packet_store.h"
#include "core/telemetry/positioned_file.h"

namespace taviron {

// The packets of one open file, read entry by entry.
class PacketSource {
 public:
  virtual ~PacketSource() = default;
  // False when the file could not be opened (every word then reads 0).
  virtual bool IsOpen() const = 0;
  // The 16-bit word at packet byte offset `offset` of the entry's packet.
  virtual std::uint16_t Word(const PacketEntry& entry, int offset) = 0;
  // Packet byte `offset`, the high byte of each word first.
  virtual std::uint8_t Byte(const PacketEntry& entry, int offset) = 0;
  // The file's byte at FilePosition + offset whatever the byte order; 0
  // for files that hold no packet bytes.
  virtual std::uint8_t FileByte(const PacketEntry& entry, int offset) = 0;
  // The entry's text record, values 1..136 (element 0 unused); empty for
  // files of binary records.
  virtual const std::vector<OskValue>& Record(const PacketEntry& entry) = 0;
  // True when the entry's packet carries the event identifier.
  virtual bool IsEventPacket(const PacketEntry& entry) = 0;
};

class TelemetryReader {
 public:
  virtual ~TelemetryReader() = default;

  // Count_Lander_Packets of the file at `path`; 0 for a missing file.
  virtual std::int64_t CountLanderPackets(const std::string& path) const = 0;
  // The passes of a full load of the open file into a store without
  // entries: the count, the classification and the sensor bytes.
  // Messages name `path`; a cancel is an error with `cancelled` set.
  virtual std::optional<LoadError> Load(PacketStore& store, const PositionedFile& file,
                                        const std::string& path,
                                        const ClassifyOptions& options) const = 0;
  // Fills SensorBytes for the housekeeping entries after those filled.
  virtual void LoadSensorBytes(PacketStore& store, const PositionedFile& file,
                               const ClassifyOptions& options) const = 0;

  // A growing file (the real-time log).  Formats that cannot be polled say
  // so and read nothing.
  virtual bool CanPoll() const { return false; }
  // The bytes of a file of `size` bytes that a poll reads: its complete
  // lander packets.
  virtual std::int64_t PolledBytes(std::int64_t /*size*/) const { return 0; }
  // Classifies the complete lander packets after those in the store and
  // appends them; returns how many it read.
  virtual std::int64_t Poll(PacketStore& /*store*/, const PositionedFile& /*file*/,
                            const ClassifyOptions& /*options*/) const {
    return 0;
  }
  // The complete lander packets into a store without entries, as a full
  // load reads them; false when cancelled.
  virtual bool ReadAfresh(PacketStore& /*store*/, const PositionedFile& /*file*/,
                          const ClassifyOptions& /*options*/) const {
    return true;
  }

  // The packets of the file at `path`.  `recordOffsets` is the store's
  // record index, for formats that keep one.
  virtual std::unique_ptr<PacketSource> OpenPackets(
      const std::string& path, bool byteReverse,
      const std::vector<std::int64_t>* recordOffsets) const = 0;
};

}  // namespace taviron
