/*
 * Assembles telemetry byte by byte: instrument packets, the lander records that carry them and the
 * OSK text form. A PacketBuilder grows as fields are set and keeps its length field up to date;
 * the functions after it preset the packet kinds. Those leave the time at zero, and the sequence
 * count too, so the caller sets them before handing the packet on. A finished packet goes to
 * LanderFile, which copies its bytes into a fixed-size record, or to OskFile, which decodes it
 * into 136 numbers. Both keep everything in memory until they are written.
 */
#include "simulator/telemetry_builder.h"

#include <algorithm>
#include <cstdio>

namespace taviron::sim {

namespace {

// Room for the header words up to offset 16, so a sub-type or event identifier can be set in the
// smallest packet.
constexpr int kMinimumPacketBytes = 18;
constexpr int kOskValues = 136;
constexpr int kFirstPacketByte = 23;  // 1-based byte of a record's first instrument packet

// High and low lander time words: the high word is the floor of seconds /
// 65536 in two's complement, the low word the non-negative rest.
void SplitTime(std::int64_t seconds, std::uint16_t& high, std::uint16_t& low) {
  std::int64_t h = seconds / 65536;
  std::int64_t l = seconds % 65536;
  // C++ division rounds towards zero, so a negative time needs one step down: -1 s first gives 0
  // and -1, then high 0xFFFF and low 65535. A positive one is left alone: 70000 s gives 1 and
  // 4464.
  if (l < 0) {
    l += 65536;
    h -= 1;
  }
  high = static_cast<std::uint16_t>(h & 0xFFFF);
  low = static_cast<std::uint16_t>(l);
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (f == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may reach the disk only on closing, so a failure there counts as a failed write.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- PacketBuilder

PacketBuilder::PacketBuilder(std::uint16_t identifier, int totalBytes) {
  // Size() has to come first: it creates the bytes and the length field that Word() then works on.
  Size(std::max(totalBytes, kMinimumPacketBytes));
  Word(0, identifier);
}

// Only ever enlarges, filling with zeros, so fields can be set in any order and gaps read as 0.
// Setting a word at offset 18 of an 18-byte packet makes it 20 bytes with length field 13.
void PacketBuilder::Grow(int size) {
  if (size <= static_cast<int>(bytes_.size())) return;
  bytes_.resize(static_cast<size_t>(size), 0);
  if (!lengthOverridden_) {
    std::uint16_t raw = static_cast<std::uint16_t>(size - 7);
    bytes_[4] = static_cast<std::uint8_t>(raw >> 8);
    bytes_[5] = static_cast<std::uint8_t>(raw & 0xFF);
  }
}

// Unlike Grow() this can also cut a packet short, and it drops a length set by LengthField(), so
// call it before that.
PacketBuilder& PacketBuilder::Size(int totalBytes) {
  totalBytes = std::max(totalBytes, kMinimumPacketBytes);
  bytes_.resize(static_cast<size_t>(totalBytes), 0);
  lengthOverridden_ = false;
  // The length field holds the total size less 7: 89 for a 96-byte packet.
  std::uint16_t raw = static_cast<std::uint16_t>(totalBytes - 7);
  bytes_[4] = static_cast<std::uint8_t>(raw >> 8);
  bytes_[5] = static_cast<std::uint8_t>(raw & 0xFF);
  return *this;
}

// Lets the packet claim a length other than its real one; the value then survives further growth.
PacketBuilder& PacketBuilder::LengthField(std::uint16_t raw) {
  bytes_[4] = static_cast<std::uint8_t>(raw >> 8);
  bytes_[5] = static_cast<std::uint8_t>(raw & 0xFF);
  lengthOverridden_ = true;
  return *this;
}

PacketBuilder& PacketBuilder::Sequence(int flags, int count) {
  std::uint16_t word =
      static_cast<std::uint16_t>(((flags & 3) << 14) | (static_cast<unsigned>(count) & 0x3FFF));
  return Word(2, word);
}

PacketBuilder& PacketBuilder::Time(std::int64_t seconds) {
  std::uint16_t high = 0, low = 0;
  SplitTime(seconds, high, low);
  return TimeWords(high, low);
}

PacketBuilder& PacketBuilder::TimeWords(std::uint16_t high, std::uint16_t low) {
  Word(6, high);
  return Word(8, low);
}

// Stores the high byte first and ignores a negative offset. A value put at offset 4 this way is
// overwritten the next time the packet grows; LengthField() makes it last.
PacketBuilder& PacketBuilder::Word(int offset, std::uint16_t value) {
  if (offset < 0) return *this;
  Grow(offset + 2);
  bytes_[static_cast<size_t>(offset)] = static_cast<std::uint8_t>(value >> 8);
  bytes_[static_cast<size_t>(offset) + 1] = static_cast<std::uint8_t>(value & 0xFF);
  return *this;
}

PacketBuilder& PacketBuilder::Byte(int offset, std::uint8_t value) {
  if (offset < 0) return *this;
  Grow(offset + 1);
  bytes_[static_cast<size_t>(offset)] = value;
  return *this;
}

PacketBuilder& PacketBuilder::Words(int offset, const std::vector<std::uint16_t>& values) {
  for (size_t i = 0; i < values.size(); ++i) Word(offset + 2 * static_cast<int>(i), values[i]);
  return *this;
}

// Bytes beyond the end read as 0, which lets OskFile::AddPacket() read its full set of words from
// a short packet.
std::uint16_t PacketBuilder::WordAt(int offset) const {
  auto at = [this](int o) -> unsigned {
    return o >= 0 && o < static_cast<int>(bytes_.size()) ? bytes_[static_cast<size_t>(o)] : 0u;
  };
  return static_cast<std::uint16_t>(at(offset) * 256 + at(offset + 1));
}

// ---------------------------------------------------------- convenience packets

PacketBuilder Housekeeping(int subtype) {
  // Either size has room for the sensor readings at bytes 22..57.
  PacketBuilder p(kHousekeepingId, subtype == 2 ? 96 : 64);
  p.Word(16, static_cast<std::uint16_t>(subtype));
  return p;
}

PacketBuilder Event(std::uint16_t subtypeWord, std::uint16_t eventIdentifier, int totalBytes) {
  PacketBuilder p(kEventId, totalBytes);
  p.Word(14, subtypeWord).Word(16, eventIdentifier);
  return p;
}

PacketBuilder Acceptance(std::uint16_t subtypeWord, int totalBytes) {
  PacketBuilder p(kAcceptanceId, totalBytes);
  p.Word(14, subtypeWord);
  return p;
}

PacketBuilder MemoryDump(int totalBytes) { return PacketBuilder(kMemoryDumpId, totalBytes); }

PacketBuilder Science(int subtype, int totalBytes) {
  PacketBuilder p(kScienceId, totalBytes);
  p.Word(16, static_cast<std::uint16_t>(subtype));
  return p;
}

PacketBuilder AuxiliaryData(const std::vector<AuxReading>& readings) {
  int n = static_cast<int>(readings.size());
  // The reading count is at offset 18 and each reading takes 8 bytes from offset 20: time high,
  // time low, channel, ADC word. The 29 readings of a short-test packet make 252 bytes.
  PacketBuilder p = Science(1, std::max(20, 20 + 8 * n));
  p.Word(18, static_cast<std::uint16_t>(n));
  for (int j = 1; j <= n; ++j) {
    const AuxReading& r = readings[static_cast<size_t>(j - 1)];
    std::uint16_t high = 0, low = 0;
    SplitTime(r.time, high, low);
    p.Word(12 + 8 * j, high).Word(14 + 8 * j, low).Word(16 + 8 * j, r.channel);
    p.Word(18 + 8 * j, r.word);
  }
  return p;
}

PacketBuilder SpectrumPacket(int subtype, int sequenceFlags, std::uint16_t firstBin,
                             const std::vector<std::uint16_t>& binWords,
                             const SpectrumHeader& header) {
  int m = static_cast<int>(binWords.size());
  PacketBuilder p = Science(subtype, 32 + 2 * m);
  // Sets the flags with count 0. Sequence() writes the whole word, so a caller that sets the count
  // later must pass the flags again.
  p.Sequence(sequenceFlags, 0);
  p.Word(18, header.status)
      .Word(20, header.ricaOverflows)
      .Word(22, header.firstOverflow)
      .Word(24, header.deus)
      .Word(26, header.firstDeu)
      .Word(28, firstBin)
      .Word(30, static_cast<std::uint16_t>(m))
      .Words(32, binWords);
  return p;
}

// ------------------------------------------------------------------- LanderFile

LanderFile::LanderFile(int recordSize) : recordSize_(recordSize < 24 ? 24 : recordSize) {}

LanderFile& LanderFile::NewRecord() {
  size_t start = bytes_.size();
  bytes_.resize(start + static_cast<size_t>(recordSize_), 0);
  // The lander header (words 1..11) is not interpreted by the workstation;
  // it carries a running pattern so that raw views show something.
  std::uint32_t record = static_cast<std::uint32_t>(start / static_cast<size_t>(recordSize_)) + 1;
  for (int w = 0; w < 11; ++w) {
    // The low byte runs on from record to record: record 1 has 0xA50B to 0xA515 and record 2
    // starts at 0xA516.
    std::uint16_t value = static_cast<std::uint16_t>(0xA500 + ((record * 11 + w) & 0xFF));
    bytes_[start + 2 * w] = static_cast<std::uint8_t>(value >> 8);
    bytes_[start + 2 * w + 1] = static_cast<std::uint8_t>(value & 0xFF);
  }
  nextPos_ = kFirstPacketByte;
  open_ = true;
  return *this;
}

LanderFile& LanderFile::Add(const PacketBuilder& packet) { return Add(packet.Bytes()); }

// Puts the packet right behind the previous one in the current record, opening a record only if
// none is open. A full record doesn't lead to a new one; that is up to the caller through
// NewRecord().
LanderFile& LanderFile::Add(const std::vector<std::uint8_t>& packetBytes) {
  if (!open_) NewRecord();
  size_t recordStart = bytes_.size() - static_cast<size_t>(recordSize_);
  for (size_t i = 0; i < packetBytes.size(); ++i) {
    long long pos = static_cast<long long>(nextPos_) + static_cast<long long>(i);  // 1-based
    // A 282-byte record has 260 bytes for packets. After one of 252 bytes the next starts at byte
    // 275 and only its first 8 bytes are kept.
    if (pos > recordSize_) break;  // the lander drops what does not fit
    bytes_[recordStart + static_cast<size_t>(pos - 1)] = packetBytes[i];
  }
  long long next = static_cast<long long>(nextPos_) + static_cast<long long>(packetBytes.size());
  // Moves on by the full packet length, dropped bytes included, so whatever follows a cut packet
  // in this record is dropped too. The cap keeps the position within an int.
  nextPos_ = static_cast<int>(std::min<long long>(next, 1 << 30));
  return *this;
}

int LanderFile::RecordCount() const {
  return static_cast<int>(bytes_.size() / static_cast<size_t>(recordSize_));
}

std::vector<std::uint8_t> LanderFile::Bytes(bool byteReverse) const {
  std::vector<std::uint8_t> out = bytes_;
  if (byteReverse) {
    // Swaps the two bytes of each word in a copy; the stored records stay high byte first.
    for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  }
  return out;
}

bool LanderFile::Write(const std::string& path, bool byteReverse) const {
  return WriteFile(path, Bytes(byteReverse), "wb");
}

// Adds every record held, not just the new ones, so call Clear() between appends to avoid writing
// records twice.
bool LanderFile::Append(const std::string& path, bool byteReverse) const {
  return WriteFile(path, Bytes(byteReverse), "ab");
}

// The record size stays; the next Add() opens a fresh record, and the header pattern starts again
// from record 1.
void LanderFile::Clear() {
  bytes_.clear();
  nextPos_ = kFirstPacketByte;
  open_ = false;
}

// ---------------------------------------------------------------------- OskFile

OskFile::OskFile() {
  // The header record names its columns by number; readers skip it.
  header_.resize(kOskValues);
  for (int i = 0; i < kOskValues; ++i) header_[static_cast<size_t>(i)] = i + 1;
}

OskFile& OskFile::AddPacket(const PacketBuilder& packet, bool signedWords) {
  std::vector<std::int64_t> v(kOskValues + 1, 0);  // 1-based
  auto word = [&](int offset) -> std::int64_t {
    std::int64_t w = packet.WordAt(offset);
    // With signed words 0xFFFF is written as -1, otherwise as 65535.
    if (signedWords && w > 32767) w -= 65536;
    return w;
  };
  // Packet words of offsets 2..254 at value offset/2 + 9; the header
  // values 15 and 17 are then set to the decoded sub-types.
  for (int f = 2; f <= 2 * (kOskValues - 9); f += 2) v[static_cast<size_t>(f / 2 + 9)] = word(f);
  std::uint16_t identifier = packet.WordAt(0);
  std::uint16_t sequence = packet.WordAt(2);
  std::uint16_t high = packet.WordAt(6);
  std::int64_t highValue = high > 32767 ? -1 : high;
  v[1] = RecordCount() + 1;
  v[2] = 0;
  v[3] = 0;
  v[4] = 0;
  v[5] = identifier & 0x07FF;
  v[6] = sequence >> 14;
  v[7] = sequence & 0x3FFF;
  // Adds back the 7 that Size() took off, so a 96-byte packet shows 96. A length forced with
  // LengthField() shows here as well.
  v[8] = static_cast<std::int64_t>(packet.WordAt(4)) + 7;
  v[9] = highValue * 65536 + packet.WordAt(8);
  v[15] = packet.WordAt(14) / 256;
  v[17] = packet.WordAt(16);
  // Leaves out the unused element 0, so a stored record has exactly 136 values.
  records_.emplace_back(v.begin() + 1, v.end());
  return *this;
}

OskFile& OskFile::AddRecord(const std::vector<std::int64_t>& values) {
  std::vector<std::int64_t> v = values;
  // Short records are filled up with zeros and long ones cut to 136; the record number in the
  // first value is the caller's business.
  v.resize(kOskValues, 0);
  records_.push_back(std::move(v));
  return *this;
}

OskFile& OskFile::AddEmpty() {
  std::vector<std::int64_t> v(kOskValues, 0);
  // Only the running record number is set, counted from 1; the rest is zero.
  v[0] = RecordCount() + 1;
  records_.push_back(std::move(v));
  return *this;
}

std::string OskFile::Text() const {
  std::string out;
  out.reserve((records_.size() + 1) * kOskValues * 6);
  auto emit = [&out](const std::vector<std::int64_t>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      out += std::to_string(values[i]);
      // Eight values to a line, so each record, and the header before them, takes 17 lines.
      out += ((i + 1) % 8 == 0 || i + 1 == values.size()) ? "\r\n" : ",";
    }
  };
  emit(header_);
  for (const auto& r : records_) emit(r);
  return out;
}

bool OskFile::Write(const std::string& path) const {
  std::string text = Text();
  // Binary mode keeps the line ends as built; on Windows, text mode would add a second carriage
  // return.
  return WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()), "wb");
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteFile(path, bytes, "wb");
}

}  // namespace taviron::sim
