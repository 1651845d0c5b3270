#include "simulator/recording.h"

#include <cctype>
#include <cstdio>

namespace taviron::sim {

namespace {

// Packet positions are 1-based: the first packet has 22 bytes before it, which leaves 260 bytes in
// a 282-byte record and 258 in a 280-byte one.
constexpr int kFirstPacketByte = 23;
// Decides both whether another packet may start in the record and whether the space left counts as
// an empty slot.
constexpr int kLastPacketStart = 250;

// Bytes past the end read as 0, so a packet too short to hold a sub-type word is still counted,
// with that word taken as 0.
std::uint16_t WordOf(const std::vector<std::uint8_t>& b, size_t offset) {
  unsigned hi = offset < b.size() ? b[offset] : 0;
  unsigned lo = offset + 1 < b.size() ? b[offset + 1] : 0;
  return static_cast<std::uint16_t>(hi * 256 + lo);
}

// Counters raised for one packet, following the workstation's rules for
// binary files (osk = false, flag bit = 2 or 1) or OSK files.
void Count(PacketCounts& c, const std::vector<std::uint8_t>& b, bool osk, int completeFlagBit) {
  std::uint16_t id = WordOf(b, 0);
  // Only the top two bits of the word are kept, giving 0 to 3.
  int flags = WordOf(b, 2) >> 14;
  std::uint16_t w14 = WordOf(b, 14);
  std::uint16_t w16 = WordOf(b, 16);
  // OSK looks at the high byte alone while binary compares the whole word: 0x0101 becomes 1 in OSK
  // but -1, hence unknown, in binary.
  int eventSubtype = 0;
  if (osk) {
    eventSubtype = w14 / 256;
    if (eventSubtype == 10) eventSubtype = -1;  // never recognised in OSK files
  } else {
    eventSubtype = w14 == 0x0100 ? 1 : w14 == 0x0200 ? 2 : w14 == 0x0A00 ? 10 : -1;
  }
  // The OSK constants are 11-bit values, so the upper five bits must be masked off before
  // comparing; binary identifiers are compared whole.
  int apid = osk ? (id & 0x07FF) : id;
  const int hk = osk ? 1844 : kHousekeepingId;
  const int event = osk ? 1847 : kEventId;
  const int acceptance = osk ? 1841 : kAcceptanceId;
  const int dump = osk ? 1849 : kMemoryDumpId;
  const int science = osk ? 1852 : kScienceId;
  if (apid == hk) {
    ++c.HousekeepingCount;
    if (w16 == 1) ++c.ConciseCount;
    if (w16 == 2) ++c.CompleteCount;
  } else if (apid == event) {
    ++c.InformationCount;
    if (eventSubtype == 1 || eventSubtype == 10) {
      ++c.NormalEventCount;
    } else if (eventSubtype == 2) {
      ++c.WarningEventCount;
    } else {
      ++c.UnknownCount;
    }
  } else if (apid == acceptance) {
    ++c.InformationCount;
    if (eventSubtype == 1) {
      ++c.AcceptanceSuccessCount;
    } else if (eventSubtype == 2) {
      ++c.AcceptanceFailureCount;
    } else if (eventSubtype == 10) {
      ++c.MemoryChecksumCount;
    } else {
      ++c.UnknownCount;
    }
  } else if (apid == dump) {
    ++c.InformationCount;
    ++c.MemoryDumpCount;
  } else if (apid == science) {
    ++c.ScienceCount;
    if (w16 == 1) ++c.AuxiliaryCount;
    if (w16 == 2) ++c.GcSpectrumCount;
    if (w16 == 3) {
      ++c.IsotopeSpectrumCount;
      // With mask 2 the flag values 2 and 3 count, with mask 1 the values 1 and 3.
      if ((flags & completeFlagBit) != 0) ++c.CompleteSpectraCount;
    }
  } else if (apid == 0) {
    ++c.InformationCount;
    ++c.EmptyCount;
  } else {
    ++c.InformationCount;
    ++c.UnknownCount;
  }
}

bool IsKnownIdentifier(std::uint16_t id) {
  return id == kHousekeepingId || id == kEventId || id == kAcceptanceId || id == kMemoryDumpId ||
         id == kScienceId;
}

// Walks the items as the binary packer places them: calls place(item,
// record, position) for each packet and empty(record) for each lander
// packet that ends in an empty slot or is idle.
template <typename Place, typename Empty>
void Pack(int recordSize, const std::vector<RecordedItem>& items, Place place, Empty empty) {
  using Kind = RecordedItem::Kind;
  // Record numbers start at 1 with the first increment; 0 means that nothing has been opened yet.
  int record = 0;
  int pos = kFirstPacketByte;
  bool open = false;
  // Reports an empty slot only if the record is open and another packet could still start in it.
  // Clearing open makes a second call harmless, so a record is reported at most once.
  auto close = [&]() {
    if (open && pos <= kLastPacketStart) empty(record);
    open = false;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (item.kind == Kind::Idle) {
      close();
      // An idle record is opened and closed at once; with pos still at 23, close() reports it as
      // empty.
      ++record;
      open = true;
      pos = kFirstPacketByte;
      close();
      continue;
    }
    if (item.kind == Kind::EndRecord) {
      close();
      continue;
    }
    int size = static_cast<int>(item.bytes.size());
    // A packet is never split. With 100-byte packets in 282-byte records, two start at 23 and 123;
    // the third would run from 223 to 322, so it moves to a new record, and the old one gets an
    // empty slot because 223 is not past 250.
    if (!open || pos > kLastPacketStart || pos + size - 1 > recordSize) {
      close();
      ++record;
      open = true;
      pos = kFirstPacketByte;
    }
    place(i, record, pos);
    pos += size;
    if (item.closesRecord || !IsKnownIdentifier(WordOf(item.bytes, 0))) {
      // The reader skips the rest of a lander packet after an unknown
      // identifier, so nothing else goes into it.
      if (!IsKnownIdentifier(WordOf(item.bytes, 0))) pos = recordSize + 1;
      // After an unknown identifier pos lies past the last start, so no empty slot is reported;
      // closesRecord on a known packet leaves pos alone and may report one.
      close();
    }
  }
  close();
}

}  // namespace

void Recording::Add(const PacketBuilder& packet, bool closesRecord) {
  RecordedItem item;
  item.bytes = packet.Bytes();
  item.closesRecord = closesRecord;
  items_.push_back(std::move(item));
}

void Recording::AddIdle() {
  RecordedItem item;
  item.kind = RecordedItem::Kind::Idle;
  items_.push_back(std::move(item));
}

void Recording::EndRecord() {
  RecordedItem item;
  item.kind = RecordedItem::Kind::EndRecord;
  items_.push_back(std::move(item));
}

LanderFile Recording::ToLanderFile(int recordSize) const {
  LanderFile file(recordSize);
  int current = 0;
  Pack(
      recordSize, items_,
      [&](size_t i, int record, int /*pos*/) {
        while (current < record) {
          file.NewRecord();
          ++current;
        }
        file.Add(items_[i].bytes);
      },
      [&](int record) {
        // An idle record reaches only this callback, so it must create the record here; after a
        // placed packet current already equals record and the loop does nothing.
        while (current < record) {
          file.NewRecord();
          ++current;
        }
      });
  return file;
}

OskFile Recording::ToOskFile() const {
  OskFile osk;
  // EndRecord items and closesRecord have no effect here, since each packet gets its own record
  // anyway.
  for (const auto& item : items_) {
    if (item.kind == RecordedItem::Kind::Idle) {
      osk.AddEmpty();
    } else if (item.kind == RecordedItem::Kind::Packet) {
      PacketBuilder p(0, static_cast<int>(item.bytes.size()));
      for (size_t o = 0; o < item.bytes.size(); ++o) p.Byte(static_cast<int>(o), item.bytes[o]);
      osk.AddPacket(p);
    }
  }
  return osk;
}

std::vector<std::uint8_t> Recording::FileBytes(SimFormat format, bool byteReverse) const {
  if (IsTextFormat(format)) {
    std::string text = ToOskFile().Text();
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }
  return ToLanderFile(SimRecordSize(format)).Bytes(byteReverse);
}

bool Recording::Write(const std::string& path, SimFormat format, bool byteReverse) const {
  return WriteBytes(path, FileBytes(format, byteReverse));
}

PacketCounts Recording::ExpectedCounts(SimFormat format) const {
  PacketCounts c;
  if (IsTextFormat(format)) {
    for (const auto& item : items_) {
      if (item.kind == RecordedItem::Kind::Packet) {
        ++c.LanderPacketCount;
        Count(c, item.bytes, true, 1);
      } else if (item.kind == RecordedItem::Kind::Idle) {
        ++c.LanderPacketCount;
        ++c.InformationCount;
        ++c.EmptyCount;
      }
    }
    return c;
  }
  int recordSize = SimRecordSize(format);
  int flagBit = CompleteFlagBitOfRecordSize(recordSize);
  int records = 0;
  Pack(
      recordSize, items_,
      [&](size_t i, int record, int) {
        records = record;
        Count(c, items_[i].bytes, false, flagBit);
      },
      [&](int record) {
        records = record;
        ++c.InformationCount;
        ++c.EmptyCount;
      });
  c.LanderPacketCount = records;
  return c;
}

std::int64_t Recording::SciencePosition(int packetIndex) const {
  std::int64_t position = 0;
  int k = -1;
  for (const auto& item : items_) {
    // Idle items and record breaks do not advance the index. For the packets housekeeping,
    // science, science, index 2 gives 2 and index 0 gives 0; an index out of range also gives 0.
    if (item.kind != RecordedItem::Kind::Packet) continue;
    ++k;
    bool science = WordOf(item.bytes, 0) == kScienceId;
    if (science) ++position;
    if (k == packetIndex) return science ? position : 0;
  }
  return 0;
}

}  // namespace taviron::sim
