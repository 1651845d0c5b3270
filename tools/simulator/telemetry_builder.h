#pragma once

// Building blocks of the telemetry simulator: instrument packets, lander
// packet files in the four binary formats and OSK text files.  Tests build
// their fixtures with these in a few lines; the simulator program builds
// whole scenarios and the shipped sample files with them.
//
// Packet bytes are held in the packet's own order: 16-bit words high byte
// first.  A binary file written with byteReverse swaps the two bytes of
// every word of the file, as recordings made low byte first are stored.

#include <cstdint>
#include <string>
#include <vector>

namespace taviron::sim {

// Packet identifiers.
inline constexpr std::uint16_t kHousekeepingId = 0x0F34;
inline constexpr std::uint16_t kEventId = 0x0F37;
inline constexpr std::uint16_t kAcceptanceId = 0x0F31;
inline constexpr std::uint16_t kMemoryDumpId = 0x0F39;
inline constexpr std::uint16_t kScienceId = 0x0F3C;

class PacketBuilder {
 public:
  // A packet of `totalBytes` bytes (at least 18) with the identifier at
  // offset 0 and the length field (offset 4) = totalBytes - 7.
  explicit PacketBuilder(std::uint16_t identifier, int totalBytes = 18);

  PacketBuilder& Sequence(int flags, int count);  // word at offset 2
  PacketBuilder& Time(std::int64_t seconds);      // words at 6 and 8
  PacketBuilder& TimeWords(std::uint16_t high, std::uint16_t low);
  PacketBuilder& Word(int offset, std::uint16_t value);  // grows the packet if needed
  PacketBuilder& Byte(int offset, std::uint8_t value);   // grows the packet if needed
  PacketBuilder& Words(int offset, const std::vector<std::uint16_t>& values);
  // Resizes the packet (zero-filled) and sets the length field to match.
  PacketBuilder& Size(int totalBytes);
  // Overrides the raw length field (offset 4); Size() resets it.
  PacketBuilder& LengthField(std::uint16_t raw);

  int SizeBytes() const { return static_cast<int>(bytes_.size()); }
  std::uint16_t WordAt(int offset) const;
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  void Grow(int size);
  std::vector<std::uint8_t> bytes_;
  bool lengthOverridden_ = false;
};

// Convenience packets (sizes are those the simulator uses).
// Housekeeping: subtype 1 concise (64 bytes), 2 complete (96 bytes).
PacketBuilder Housekeeping(int subtype);
// Event (0x0F37) with sub-type word at offset 14 (0x0100 normal, 0x0200
// warning, 0x0A00 memory checksum) and the event identifier W9 at offset 16.
PacketBuilder Event(std::uint16_t subtypeWord, std::uint16_t eventIdentifier, int totalBytes = 64);
// Telecommand acceptance report with sub-type word at offset 14.
PacketBuilder Acceptance(std::uint16_t subtypeWord, int totalBytes = 32);
PacketBuilder MemoryDump(int totalBytes = 64);
// Science packet with subtype word at offset 16 (1 auxiliary, 2 GC, 3 isotope).
PacketBuilder Science(int subtype, int totalBytes = 32);

struct AuxReading {
  std::int64_t time = 0;  // high word = time / 65536 (two's complement), low = rest
  std::uint16_t channel = 0;
  std::uint16_t word = 0;
};
// Auxiliary data packet: N at offset 18, reading j at 12 + 8j .. 19 + 8j.
PacketBuilder AuxiliaryData(const std::vector<AuxReading>& readings);
// Spectrum sub-packet (science subtype 3) or GC spectrum (subtype 2):
// status word 18, header fields 20..30, bin words from 32.
struct SpectrumHeader {
  std::uint16_t status = 0;
  std::uint16_t ricaOverflows = 0, firstOverflow = 0, deus = 0, firstDeu = 0;
};
PacketBuilder SpectrumPacket(int subtype, int sequenceFlags, std::uint16_t firstBin,
                             const std::vector<std::uint16_t>& binWords,
                             const SpectrumHeader& header = {});

// A binary telemetry file of 282- or 280-byte lander packets.
class LanderFile {
 public:
  explicit LanderFile(int recordSize);
  int RecordSize() const { return recordSize_; }
  // Starts a new lander packet (header words 1..11 get a running pattern).
  LanderFile& NewRecord();
  // Appends an instrument packet at the current position of the current
  // record (starting at record byte 23).  Bytes past the record's end are
  // dropped, as the lander would.  Starts a record if none is open.
  LanderFile& Add(const PacketBuilder& packet);
  LanderFile& Add(const std::vector<std::uint8_t>& packetBytes);
  // 1-based byte position within the current record where the next packet
  // would start.
  int NextPosition() const { return nextPos_; }
  int RecordCount() const;
  // The file's bytes; reversed swaps the bytes of every word.
  std::vector<std::uint8_t> Bytes(bool byteReverse = false) const;
  bool Write(const std::string& path, bool byteReverse = false) const;
  // Appends to an existing file.
  bool Append(const std::string& path, bool byteReverse = false) const;
  void Clear();

 private:
  int recordSize_;
  std::vector<std::uint8_t> bytes_;
  int nextPos_ = 23;
  bool open_ = false;
};

// An OSK text file: a header record and one record of 136 values per
// lander packet.
class OskFile {
 public:
  OskFile();
  // A record from an instrument packet: value 5 = identifier in decimal
  // (1844, 1847, 1841, 1849, 1852, 0), 6 = flags, 7 = count, 8 = length,
  // 9 = lander time, 15 = event sub-type (word 14 / 256), 17 = subtype word
  // 16; values 18.. hold the packet's words of bytes 18.. (value
  // Int(f/2)+9), written negative above 32767 when `signedWords`.
  OskFile& AddPacket(const PacketBuilder& packet, bool signedWords = true);
  // A record of 136 values as given (index 0 = value 1).
  OskFile& AddRecord(const std::vector<std::int64_t>& values);
  OskFile& AddEmpty();
  int RecordCount() const { return static_cast<int>(records_.size()); }
  std::string Text() const;  // values separated by commas, 8 per line
  bool Write(const std::string& path) const;

 private:
  std::vector<std::int64_t> header_;
  std::vector<std::vector<std::int64_t>> records_;
};

// Writes bytes to a file (replacing it).
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace taviron::sim
