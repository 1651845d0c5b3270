#include "core/telemetry/loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/telemetry/binary_classification.h"
#include "core/telemetry/input_file.h"
#include "core/telemetry/osk_classification.h"
#include "core/telemetry/osk_file.h"
#include "core/telemetry/parallel_load.h"
#include "core/telemetry/positioned_file.h"
#include "core/telemetry/record_block.h"
#include "core/telemetry/telemetry_file.h"
#include "core/telemetry/telemetry_reader.h"

namespace taviron {

namespace {

constexpr size_t kPassBlock = size_t{4} << 20;
// Lander packets the serial pass reads at a time.
constexpr std::int64_t kPassBlockRecords = 1024;
constexpr std::int64_t kProgressEvery = 1 << 15;

// Files an entry: appends it to its list and raises the counters.
inline __attribute__((always_inline)) void File(PacketStore& s, const PacketEntry& e,
                                                int completeFlagBit) {
  switch (ListOf(e.Kind)) {
    case ListId::Housekeeping:
      s.HousekeepingList.Append(e);
      break;
    case ListId::Science:
      s.ScienceList.Append(e);
      break;
    case ListId::Information:
      s.InformationList.Append(e);
      break;
  }
  RaiseCounters(s.Counts, e, completeFlagBit);
}

// Lists grow by doubling; after a sample of the pass the final sizes are
// estimated and reserved once, so no list is copied more than needed.
void ReserveByEstimate(PacketStore& s, std::int64_t done, std::int64_t total, std::int64_t hk0,
                       std::int64_t sci0, std::int64_t info0) {
  if (done <= 0 || total <= done) return;
  // Scales the sample up to the whole range with 2 percent to spare: 1000 entries from 4096 of
  // 40960 lander packets give f = 10.2 and a reserve of 10216 beyond what was there. Entries from
  // before the pass are not scaled.
  const double f = static_cast<double>(total) / static_cast<double>(done) * 1.02;
  auto est = [&](std::int64_t now, std::int64_t before) {
    return before + static_cast<std::int64_t>(static_cast<double>(now - before) * f) + 16;
  };
  s.HousekeepingList.Reserve(est(s.Counts.HousekeepingCount, hk0));
  s.ScienceList.Reserve(est(s.Counts.ScienceCount, sci0));
  s.InformationList.Reserve(est(s.Counts.InformationCount, info0));
  s.SensorBytes.ReserveEntries(est(s.Counts.HousekeepingCount, hk0));
}

// A list is shrunk only when its capacity exceeds what it holds by more than a quarter plus 4096
// bytes, so a small surplus does not cost a reallocation.
void TrimLists(PacketStore& s) {
  auto trim = [](EntryList& l) {
    if (l.CapacityBytes() >
        (static_cast<size_t>(l.Count()) + 1) * sizeof(PacketEntry) * 5 / 4 + 4096) {
      l.ShrinkToFit();
    }
  };
  trim(s.HousekeepingList);
  trim(s.ScienceList);
  trim(s.InformationList);
  if (s.SensorBytes.CapacityBytes() > s.SensorBytes.SizeBytes() * 5 / 4 + 4096) {
    s.SensorBytes.ShrinkToFit();
  }
}

}  // namespace

std::int64_t CountBinaryLanderPackets(std::int64_t fileLength, int recordSize) {
  if (recordSize <= 0 || fileLength <= 0) return 0;
  // Rounds up: 283 bytes at 282 per record give 2, while 282 give 1.
  return (fileLength + recordSize - 1) / recordSize;
}

std::int64_t Count_Lander_Packets(const std::string& path, FileFormat format) {
  const TelemetryReader* reader = ReaderOf(format);
  return reader ? reader->CountLanderPackets(path) : 0;
}

std::int64_t CountOskLanderPackets(const std::string& path) {
  OskTokenizer tok(
      path, static_cast<size_t>(std::clamp<std::int64_t>(FileLength(path) + 1, 256, 1 << 20)));
  if (!tok.IsOpen()) return 0;
  double v;
  std::int64_t off;
  std::int64_t values = 0;
  while (tok.Next(v, off) != OskTokenizer::Status::End) ++values;
  const std::int64_t whole = values / kOskRecordValues;
  const std::int64_t count = (values % kOskRecordValues != 0) ? whole : whole - 1;
  return std::max<std::int64_t>(count, 0);
}

namespace {

// The serial pass: lander packets PreviousCounts.LanderPacketCount + 1 ..
// Counts.LanderPacketCount, read a block of them at a time.
bool ClassifyBinarySerially(PacketStore& s, const PositionedFile& file, int R,
                            const ClassifyOptions& o) {
  const std::int64_t first = s.PreviousCounts.LanderPacketCount + 1;
  const std::int64_t last = s.Counts.LanderPacketCount;
  if (s.SensorBytes.SensorCount() != static_cast<int>(o.sensorOffsets.size())) {
    s.SensorBytes.Reset(static_cast<int>(o.sensorOffsets.size()));
  }
  if (last < first) return true;
  const int flagBit = CompleteFlagBitOfRecordSize(R);
  const SensorLayout layout(o.sensorOffsets, o.byteReverse);
  // A block at a time with one positioned read: faster than reading the
  // file through a mapping, whose page faults and TLB misses cost more than
  // the copy, and the file's pages never count as the process's memory.
  RecordBlock block(file, R, -layout.minOffset, layout.maxOffset);
  const std::int64_t hk0 = s.Counts.HousekeepingCount;
  const std::int64_t sci0 = s.Counts.ScienceCount;
  const std::int64_t info0 = s.Counts.InformationCount;
  const std::int64_t total = last - first + 1;
  const std::int64_t sample = std::min<std::int64_t>(total, 4096);
  const std::int64_t every = o.progressEvery > 0 ? o.progressEvery : kProgressEvery;
  for (std::int64_t from = first; from <= last; from += kPassBlockRecords) {
    const std::int64_t to = std::min(from + kPassBlockRecords - 1, last);
    block.Read(from, to);
    for (std::int64_t n = from; n <= to; ++n) {
      WalkLanderPacket(block.Record(n), n, (n - 1) * R, o.byteReverse, [&](const PacketEntry& e) {
        File(s, e, flagBit);
        if (ListOf(e.Kind) == ListId::Housekeeping && !o.sensorOffsets.empty()) {
          const std::int64_t k = s.Counts.HousekeepingCount;
          if (s.SensorBytes.FilledEntries() == k - 1 && s.SensorBytes.EntryCount() == k - 1) {
            FillSensorRow(s.SensorBytes.AppendRow(), e.FilePosition, block, layout);
            s.SensorBytes.SetFilledEntries(k);
          }
        }
      });
      const std::int64_t done = n - first + 1;
      if (done == sample && total > sample * 2) {
        ReserveByEstimate(s, done, total, hk0, sci0, info0);
      }
      if (o.progress && done % every == 0) {
        if (!o.progress(static_cast<double>(done) / static_cast<double>(total))) return false;
      }
    }
  }
  return true;
}

}  // namespace

// The range comes from the store: the caller must set Counts.LanderPacketCount to the last lander
// packet to classify and PreviousCounts.LanderPacketCount to the last one already done.
bool Classify_Binary_Packets(PacketStore& s, const PositionedFile& file, int R,
                             const ClassifyOptions& o) {
  switch (ClassifyBinaryInParallel(s, file, R, o)) {
    case ParallelPass::Done:
      return true;
    case ParallelPass::Cancelled:
      return false;
    case ParallelPass::NotRun:
      break;
  }
  return ClassifyBinarySerially(s, file, R, o);
}

bool Classify_Binary_Packets(PacketStore& s, const std::string& path, int R,
                             const ClassifyOptions& o) {
  const PositionedFile file(path);
  return Classify_Binary_Packets(s, file, R, o);
}

bool Classify_282_Byte_Packets(PacketStore& store, const std::string& path,
                               const ClassifyOptions& options) {
  return Classify_Binary_Packets(store, path, 282, options);
}

bool Classify_280_Byte_Packets(PacketStore& store, const std::string& path,
                               const ClassifyOptions& options) {
  return Classify_Binary_Packets(store, path, 280, options);
}

namespace {

// "value 279 (lander packet 2, value 7)": where a value of an OSK file is;
// with its 0-based byte offset when one is given.
std::string OskValuePlace(std::int64_t valueNumber, std::int64_t offset = -1) {
  // For value 279, 278 / 136 = 2 is the record and 278 % 136 + 1 = 7 the place in it. Record 0 is
  // the header, so the record index is also the lander packet number. The byte offset is printed
  // counting from 1.
  const std::int64_t record = (valueNumber - 1) / kOskRecordValues;
  const std::int64_t k = (valueNumber - 1) % kOskRecordValues + 1;
  return "value " + std::to_string(valueNumber) + " (" +
         (record == 0 ? std::string("header record") : "lander packet " + std::to_string(record)) +
         ", value " + std::to_string(k) +
         (offset >= 0 ? "; byte " + std::to_string(offset + 1) : std::string()) + ")";
}

}  // namespace

std::optional<LoadError> Classify_OSK_Packets(PacketStore& s, const std::string& path,
                                              const ClassifyOptions& o) {
  InputFault fault;
  PositionedFile file;
  if (!file.Open(path, &fault)) return LoadError{fault.Text(path)};
  return Classify_OSK_Packets(s, file, path, o);
}

std::optional<LoadError> Classify_OSK_Packets(PacketStore& s, const PositionedFile& file,
                                              const std::string& path, const ClassifyOptions& o) {
  switch (ClassifyOskInParallel(s, file, o)) {
    case ParallelPass::Done:
      return std::nullopt;
    case ParallelPass::Cancelled:
      return LoadError{"", true};
    case ParallelPass::NotRun:
      break;  // the serial pass, also to name the first fault
  }
  const std::int64_t length = file.Size();
  OskTokenizer tok(file, static_cast<size_t>(std::clamp<std::int64_t>(length + 1, 256, 1 << 20)));
  if (!tok.IsOpen()) return LoadError{tok.OpenFault().Text(path)};
  const std::string where = PrintablePath(path) + ": ";
  const int S = static_cast<int>(o.sensorOffsets.size());
  s.SensorBytes.Reset(S);
  s.OskRecordOffsets.clear();
  const OskSensorPlan sensorPlan(o.sensorOffsets);
  std::vector<double> values(kOskRecordValues + 1);
  // Where each value of the record is, to quote it in a message.
  std::vector<std::int64_t> offsets(kOskRecordValues + 1);
  std::vector<std::uint32_t> lengths(kOskRecordValues + 1);
  std::int64_t valueNumber = 0;
  std::int64_t record = -1;  // -1: the header record
  const std::int64_t fileSize = length;
  for (;;) {
    int k = 1;
    for (; k <= kOskRecordValues; ++k) {
      double v = 0;
      std::int64_t off = 0;
      std::string_view text;
      const auto st = tok.Next(v, off, text);
      if (st == OskTokenizer::Status::End) break;
      ++valueNumber;
      if (st != OskTokenizer::Status::Value) {
        return LoadError{where + OskValuePlace(valueNumber, off) + " " + OskStatusText(st) + ": '" +
                         Printable(std::string(text)) + "'"};
      }
      offsets[static_cast<size_t>(k)] = off;
      lengths[static_cast<size_t>(k)] = static_cast<std::uint32_t>(text.size());
      values[static_cast<size_t>(k)] = v;
    }
    if (k == 1) break;  // end of file at a record boundary
    if (k <= kOskRecordValues) {
      return LoadError{where + "the file holds " + std::to_string(valueNumber) +
                       " values, which is not a whole number of records of 136; the last "
                       "record (from value " +
                       std::to_string(valueNumber - k + 2) + ") is incomplete"};
    }
    s.OskRecordOffsets.push_back(offsets[1]);
    if (record < 0) {
      record = 0;  // the header record
      continue;
    }
    ++record;
    PacketEntry e;
    if (auto fault = OskRecordEntry(values, record, e)) {
      const std::int64_t number = (record * kOskRecordValues) + fault->value;
      const size_t at = static_cast<size_t>(fault->value);
      return LoadError{where + OskValuePlace(number) + ", the " + fault->field + ": '" +
                       Printable(file.Bytes(offsets[at], lengths[at])) +
                       "' does not fit the field (whole numbers " + fault->allowed + ")"};
    }
    File(s, e, 1);
    if (OskRecordHasSensorRow(values) && S > 0) {
      const std::int64_t h = s.Counts.HousekeepingCount;
      s.SensorBytes.ResizeEntries(h);
      FillOskSensorRow(values, sensorPlan, s.SensorBytes.MutableRow(h));
      s.SensorBytes.SetFilledEntries(h);
    }
    if (o.progress && record % kProgressEvery == 0 && fileSize > 0) {
      if (!o.progress(static_cast<double>(tok.Position()) / static_cast<double>(fileSize))) {
        return LoadError{"", true};
      }
    }
  }
  s.Counts.LanderPacketCount = std::max<std::int64_t>(record, 0);
  if (s.HousekeepingList.Count() > s.SensorBytes.EntryCount() && S > 0) {
    s.SensorBytes.ResizeEntries(s.HousekeepingList.Count());
  }
  return std::nullopt;
}

void Load_Sensor_Bytes(PacketStore& s, const std::string& path, FileFormat format,
                       const ClassifyOptions& o) {
  const PositionedFile file(path);
  Load_Sensor_Bytes(s, file, format, o);
}

void Load_Sensor_Bytes(PacketStore& s, const PositionedFile& file, FileFormat format,
                       const ClassifyOptions& o) {
  if (const TelemetryReader* reader = ReaderOf(format)) {
    reader->LoadSensorBytes(s, file, o);
  } else {
    s.SensorBytes.Reset(static_cast<int>(o.sensorOffsets.size()));
    s.SensorBytes.ResizeEntries(s.Counts.HousekeepingCount);
  }
}

namespace {

// Makes the sensor byte table as long as the housekeeping list; returns
// the first entry whose bytes are still to be read (past the count when
// there is none, or no sensor).
std::int64_t PrepareSensorRows(PacketStore& s, const ClassifyOptions& o) {
  const int S = static_cast<int>(o.sensorOffsets.size());
  if (s.SensorBytes.SensorCount() != S) s.SensorBytes.Reset(S);
  const std::int64_t count = s.Counts.HousekeepingCount;
  s.SensorBytes.ResizeEntries(count);
  if (S == 0) return count + 1;
  return s.SensorBytes.FilledEntries() + 1;
}

}  // namespace

void LoadBinarySensorBytes(PacketStore& s, const PositionedFile& file, const ClassifyOptions& o) {
  const std::int64_t count = s.Counts.HousekeepingCount;
  const std::int64_t from = PrepareSensorRows(s, o);
  if (from > count) return;
  TelemetryFile f;
  f.Open(file,
         static_cast<size_t>(std::min<std::int64_t>(kPassBlock, (count - from + 1) * 512 + 4096)));
  const SensorLayout layout(o.sensorOffsets, o.byteReverse);
  for (std::int64_t k = from; k <= count; ++k) {
    FillSensorRow(s.SensorBytes.MutableRow(k), s.HousekeepingList[k].FilePosition, f, layout);
  }
  s.SensorBytes.SetFilledEntries(count);
}

void LoadOskSensorBytes(PacketStore& s, const PositionedFile& file, const ClassifyOptions& o) {
  const std::int64_t count = s.Counts.HousekeepingCount;
  const std::int64_t from = PrepareSensorRows(s, o);
  if (from > count) return;
  const int S = static_cast<int>(o.sensorOffsets.size());
  std::vector<OskValue> rec;
  OskTokenizer tok(file, size_t{1} << 14);
  for (std::int64_t k = from; k <= count; ++k) {
    const auto& e = s.HousekeepingList[k];
    if (!ReadOskRecord(tok, s.OskRecordOffsets, e.LanderPacketNumber, rec)) break;
    std::uint8_t* row = s.SensorBytes.MutableRow(k);
    for (int j = 0; j < S && row; ++j) {
      row[j] = OskPacketByte(rec, o.sensorOffsets[static_cast<size_t>(j)]);
    }
  }
  s.SensorBytes.SetFilledEntries(count);
}

void Reset_Packet_Counts(PacketStore& s) {
  s.Counts = PacketCounts{};
  s.PreviousCounts = PacketCounts{};
}

void Save_Packet_Counts(PacketStore& s) { s.PreviousCounts = s.Counts; }

namespace {

// One load of the open file: every pass reads `file`.
LoadResult LoadOnce(const PositionedFile& file, const std::string& path, FileFormat format,
                    const ClassifyOptions& options) {
  LoadResult r;
  PacketStore s;
  s.SensorBytes.Reset(static_cast<int>(options.sensorOffsets.size()));
  const TelemetryReader* reader = ReaderOf(format);
  if (!reader) {
    r.error = LoadError{"Unknown file format"};
    return r;
  }
  if (auto err = reader->Load(s, file, path, options)) {
    r.error = std::move(err);
    return r;
  }
  TrimLists(s);
  Save_Packet_Counts(s);
  r.store = std::move(s);
  return r;
}

// Whether the file read through `file` stayed the state `before` says
// while the passes ran, and still stands at `path`.
bool StayedAsRead(const PositionedFile& file, const std::string& path, FileFormat format,
                  const SourceIdentity& before) {
  if (file.ShortRead()) return false;
  const FileStamp now = file.StampNow();
  const std::optional<FileStamp> atPath = StampOfPath(path);
  // The path is looked up again because the open descriptor would still show the old file after a
  // rename put another one in its place.
  if (!atPath || !atPath->SameFile(now)) return false;
  // Grown only: the bytes read are still there, unchanged at both ends.
  if (!now.SameState(before.stamp) &&
      (now.size <= before.stamp.size || now.modifiedNs == before.stamp.modifiedNs)) {
    return false;
  }
  // The identity is computed up to before.readEnd, not to the new end, so growth by itself makes
  // no difference.
  return SourceIdentityOf(file, format, before.readEnd) == before;
}

}  // namespace

LoadResult LoadTelemetryFile(const std::string& path, FileFormat format,
                             const ClassifyOptions& options) {
  for (int attempt = 1; attempt <= kLoadAttempts; ++attempt) {
    // A directory, FIFO or device is no recording: refused before any pass.
    InputFault fault;
    PositionedFile file;
    if (!file.Open(path, &fault)) {
      LoadResult r;
      r.error = LoadError{fault.Text(path)};
      return r;
    }
    // Taken before the first pass, as the state that StayedAsRead later compares with.
    const SourceIdentity before = SourceIdentityOf(file, format, file.Size());
    // The first step of the progress: a caller that shows it may run its
    // event loop here, as it does at every later step.
    if (options.progress && !options.progress(0)) {
      LoadResult r;
      r.error = LoadError{"", true};
      return r;
    }
    LoadResult r = LoadOnce(file, path, format, options);
    // A file cut short while it was read is read again, not blamed for the
    // bytes it no longer held.
    if (!r.store && (r.error->cancelled || !file.ShortRead())) return r;
    if (!r.store) continue;
    if (StayedAsRead(file, path, format, before)) {
      r.identity = before;
      return r;
    }
  }
  LoadResult r;
  r.error = LoadError{PrintablePath(path) + " changed while it was read, " +
                      std::to_string(kLoadAttempts) +
                      " times in a row (written, cut short or replaced): it was not loaded"};
  return r;
}

std::optional<LoadError> LoadBinaryFile(PacketStore& s, const PositionedFile& file,
                                        const std::string& path, int recordSize,
                                        const ClassifyOptions& options) {
  if (file.Size() > kMaxFilePosition) {
    return LoadError{PrintablePath(path) +
                     ": the file is larger than 256 GiB, the largest the packet "
                     "index can address"};
  }
  s.Counts.LanderPacketCount = CountBinaryLanderPackets(file.Size(), recordSize);
  if (s.Counts.LanderPacketCount > 0 && !Classify_Binary_Packets(s, file, recordSize, options)) {
    return LoadError{"", true};
  }
  LoadBinarySensorBytes(s, file, options);
  return std::nullopt;
}

std::int64_t PolledBytes(std::int64_t size, FileFormat format) {
  const TelemetryReader* reader = ReaderOf(format);
  return reader ? reader->PolledBytes(size) : 0;
}

std::int64_t PolledBinaryBytes(std::int64_t size, int recordSize) {
  if (recordSize <= 0 || size <= 0) return 0;
  return std::min(size, kMaxFilePosition) / recordSize * recordSize;
}

std::int64_t PollGrowingFile(PacketStore& s, const std::string& path, FileFormat format,
                             const ClassifyOptions& options) {
  const TelemetryReader* reader = ReaderOf(format);
  if (!reader || !reader->CanPoll()) return 0;
  const PositionedFile file(path);
  if (!file.IsOpen()) return 0;
  return reader->Poll(s, file, options);
}

std::int64_t PollGrowingFile(PacketStore& s, const PositionedFile& file, FileFormat format,
                             const ClassifyOptions& options) {
  const TelemetryReader* reader = ReaderOf(format);
  if (!reader || !reader->CanPoll() || !file.IsOpen()) return 0;
  return reader->Poll(s, file, options);
}

std::int64_t PollBinaryFile(PacketStore& s, const PositionedFile& file, int recordSize,
                            const ClassifyOptions& options) {
  if (!file.IsOpen()) return 0;
  // Only complete lander packets: a partly written one waits for the tick
  // that completes it.
  const std::int64_t n = PolledBinaryBytes(file.Size(), recordSize) / recordSize;
  if (n <= s.Counts.LanderPacketCount) return 0;
  const std::int64_t before = s.Counts.LanderPacketCount;
  s.Counts.LanderPacketCount = n;
  // The pass starts after the lander packets already classified.
  const std::int64_t savedPrevious = s.PreviousCounts.LanderPacketCount;
  s.PreviousCounts.LanderPacketCount = before;
  ClassifyBinarySerially(s, file, recordSize, options);
  s.PreviousCounts.LanderPacketCount = savedPrevious;
  LoadBinarySensorBytes(s, file, options);
  return n - before;
}

bool ReadGrowingFileAfresh(PacketStore& s, const PositionedFile& file, FileFormat format,
                           const ClassifyOptions& options) {
  const TelemetryReader* reader = ReaderOf(format);
  if (!reader || !reader->CanPoll() || !file.IsOpen()) return true;
  return reader->ReadAfresh(s, file, options);
}

bool ReadBinaryFileAfresh(PacketStore& s, const PositionedFile& file, int recordSize,
                          const ClassifyOptions& options) {
  const std::int64_t n = PolledBinaryBytes(file.Size(), recordSize) / recordSize;
  if (n <= 0) return true;
  s.Counts.LanderPacketCount = n;
  s.PreviousCounts.LanderPacketCount = 0;
  if (!Classify_Binary_Packets(s, file, recordSize, options)) return false;
  LoadBinarySensorBytes(s, file, options);
  TrimLists(s);
  return true;
}

}  // namespace taviron
