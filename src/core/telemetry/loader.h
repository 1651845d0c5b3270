#pragma once

// Counting lander packets, the classification passes and the sensor byte
// extraction.  A full load builds a new store and hands it over only when
// the file was read to its end, so a bad file leaves the previous store.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/telemetry/packet_store.h"
#include "core/telemetry/positioned_file.h"
#include "core/telemetry/source_identity.h"

namespace taviron {

// Progress callback of long passes: fraction done 0..1; return false to
// cancel.
using ProgressFn = std::function<bool(double)>;

struct LoadError {
  std::string message;  // names the file and the fault
  bool cancelled = false;
};

// Count_Lander_Packets for a file of the given format.  OSK counts the
// file's values (136 per record, the header record not counted).  A missing
// file gives 0.
std::int64_t Count_Lander_Packets(const std::string& path, FileFormat format);
// The binary rule on a byte length: every partial record counts as whole.
std::int64_t CountBinaryLanderPackets(std::int64_t fileLength, int recordSize);

struct ClassifyOptions {
  bool byteReverse = true;
  // Byte offsets of sensors 1..S inside a housekeeping packet.
  std::vector<std::int32_t> sensorOffsets;
  // Called only on the thread that runs the pass, also while worker threads
  // classify.
  ProgressFn progress;
  // Worker threads of a full binary load: 0 follows the machine (and a
  // small file takes the serial pass); a count forces that many, at most one
  // per chunk.  One thread is the serial pass on the calling thread.
  int threads = 0;
  // Lander packets per chunk of the parallel load; 0 takes the default.
  std::int64_t chunkRecords = 0;
  // Bytes per chunk of the parallel load of an OSK file; 0 takes the
  // default.
  std::int64_t oskChunkBytes = 0;
  // Lander packets between two progress reports of the serial pass; 0
  // takes the default.
  std::int64_t progressEvery = 0;
};

// Binary classification of lander packets PreviousCounts.LanderPacketCount+1
// .. Counts.LanderPacketCount of `path` (record size 282 or 280), appending
// to the store.  Also fills the sensor bytes of the new housekeeping
// entries.  A store without entries is classified in chunks on worker
// threads when the options allow more than one thread; the result is the
// same.  Returns false only when cancelled.
bool Classify_Binary_Packets(PacketStore& store, const std::string& path, int recordSize,
                             const ClassifyOptions& options);
// The same through the file a load opened.
bool Classify_Binary_Packets(PacketStore& store, const PositionedFile& file, int recordSize,
                             const ClassifyOptions& options);
bool Classify_282_Byte_Packets(PacketStore& store, const std::string& path,
                               const ClassifyOptions& options);
bool Classify_280_Byte_Packets(PacketStore& store, const std::string& path,
                               const ClassifyOptions& options);

// OSK classification of every record, with sensor bytes and the record
// offset index.  Errors (a value that is not a number, a value count that is
// not a multiple of 136) name the file and the value's position.  A big
// file is read on worker threads (parallel_load.h), with the same result;
// a file with a fault is read again serially to name its first fault.
std::optional<LoadError> Classify_OSK_Packets(PacketStore& store, const std::string& path,
                                              const ClassifyOptions& options);
// The same through the file a load opened; messages name `path`.
std::optional<LoadError> Classify_OSK_Packets(PacketStore& store, const PositionedFile& file,
                                              const std::string& path,
                                              const ClassifyOptions& options);

// Fills SensorBytes for housekeeping entries after those already filled.
void Load_Sensor_Bytes(PacketStore& store, const std::string& path, FileFormat format,
                       const ClassifyOptions& options);
void Load_Sensor_Bytes(PacketStore& store, const PositionedFile& file, FileFormat format,
                       const ClassifyOptions& options);

// The passes of the two record layouts, which their formats' readers
// (binary_reader.h, osk_reader.h) run.
// Count_Lander_Packets of an OSK file: its values, 136 per record, the
// header record not counted.
std::int64_t CountOskLanderPackets(const std::string& path);
void LoadBinarySensorBytes(PacketStore& store, const PositionedFile& file,
                           const ClassifyOptions& options);
void LoadOskSensorBytes(PacketStore& store, const PositionedFile& file,
                        const ClassifyOptions& options);
// Count, classification and sensor bytes of a full load of a binary file.
std::optional<LoadError> LoadBinaryFile(PacketStore& store, const PositionedFile& file,
                                        const std::string& path, int recordSize,
                                        const ClassifyOptions& options);
// PollGrowingFile, ReadGrowingFileAfresh and PolledBytes of a binary file.
std::int64_t PollBinaryFile(PacketStore& store, const PositionedFile& file, int recordSize,
                            const ClassifyOptions& options);
bool ReadBinaryFileAfresh(PacketStore& store, const PositionedFile& file, int recordSize,
                          const ClassifyOptions& options);
std::int64_t PolledBinaryBytes(std::int64_t size, int recordSize);

void Reset_Packet_Counts(PacketStore& store);
void Save_Packet_Counts(PacketStore& store);

// A full load into a fresh store: reset, count, classify, sensor bytes.
// The file is opened once and every pass reads that open file, as it was
// when it was opened.  After the passes its size and times, and its first
// and last lander packets, are compared with what they were before: a file
// written, cut short or replaced at its path meanwhile is loaded again
// (at most kLoadAttempts times in all), and a file that keeps changing
// fails with a message naming it.  A file that only grew meanwhile is the
// state read, its first Size() bytes.  So a store always holds one file
// state, never a mix.
inline constexpr int kLoadAttempts = 3;
struct LoadResult {
  std::optional<PacketStore> store;
  std::optional<LoadError> error;
  // What the store was built from.
  SourceIdentity identity;
};
LoadResult LoadTelemetryFile(const std::string& path, FileFormat format,
                             const ClassifyOptions& options);

// One real-time poll on a growing log, through its format's reader (only
// binary files can be polled): classifies only the complete new lander
// packets (a partly written last record waits for the tick that
// completes it), always on the calling thread.  Returns the number of new
// lander packets classified.
std::int64_t PollGrowingFile(PacketStore& store, const std::string& path, FileFormat format,
                             const ClassifyOptions& options);
// The same through a file opened for the poll: its complete lander packets
// as it was when opened.
std::int64_t PollGrowingFile(PacketStore& store, const PositionedFile& file, FileFormat format,
                             const ClassifyOptions& options);
// A growing binary log read afresh into a store without entries (a
// real-time switch-on): the complete lander packets a poll would read, on
// worker threads as a full load is, with the same result.  Returns false
// when cancelled.
bool ReadGrowingFileAfresh(PacketStore& store, const PositionedFile& file, FileFormat format,
                           const ClassifyOptions& options);
// The bytes of the complete lander packets of a binary file of `size`
// bytes that a poll reads (the index addresses 256 GiB).
std::int64_t PolledBytes(std::int64_t size, FileFormat format);

}  // namespace taviron
