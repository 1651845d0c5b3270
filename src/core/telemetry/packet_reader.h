#pragma once

// Reads the words and bytes of the instrument packets of the loaded
// telemetry file: the one way every window, test and export reads a packet.
// How a packet's words are found is the format's (its reader's packet
// source, telemetry_reader.h): binary files are read with Get_Word at the
// entry's FilePosition plus the packet byte offset (the byte order as Byte
// Reverse sets it); OSK files hold one packet per record, and the word of
// packet byte f (f >= 16) is the record's value Int(f/2)+9.  The file stays
// open while the reader lives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/telemetry/osk_file.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

class PacketSource;

class PacketReader {
 public:
  // `oskRecordOffsets` is the store's record index (OSK files only).
  PacketReader(const std::string& path, FileFormat format, bool byteReverse,
               const std::vector<std::int64_t>* oskRecordOffsets = nullptr);
  ~PacketReader();
  PacketReader(const PacketReader&) = delete;
  PacketReader& operator=(const PacketReader&) = delete;
  PacketReader(PacketReader&&) noexcept;

  // False when the file could not be opened (every word then reads 0).
  bool IsOpen() const;
  FileFormat Format() const { return format_; }
  bool ByteReverse() const { return byteReverse_; }

  // The 16-bit word at packet byte offset `offset` of the entry's packet.
  // In an OSK record the bytes below 16 are header fields, not packet
  // words: they read 0.
  std::uint16_t Word(const PacketEntry& entry, int offset);
  // Packet byte `offset` as the packet reads with the high byte of each
  // word first: FilePosition + offset, or its partner byte when reversed.
  std::uint8_t Byte(const PacketEntry& entry, int offset);
  // The file's byte at FilePosition + offset, whatever the byte order
  // (binary files).
  std::uint8_t FileByte(const PacketEntry& entry, int offset);
  // The entry's OSK record, values 1..136 (element 0 unused); values past
  // the file's end read 0 with an empty text.  Empty for binary files.
  const std::vector<OskValue>& Record(const PacketEntry& entry);
  // True when the entry's packet carries the event identifier (0x0F37, or
  // 1847 as an OSK record's application process identifier).
  bool IsEventPacket(const PacketEntry& entry);

 private:
  FileFormat format_;
  bool byteReverse_;
  std::unique_ptr<PacketSource> source_;  // nullptr without a file or format
};

}  // namespace taviron
