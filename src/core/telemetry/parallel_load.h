#pragma once

// The binary classification of a full load on worker threads.  The file is
// split at lander packet boundaries into chunks; lander packets are
// independent of one another, so each chunk is classified on its own.  A
// first pass counts the entries each chunk gives to each list; the lists
// and the sensor byte table are then made exactly that long, and a second
// pass writes every chunk's entries and sensor bytes at their place.  So the
// store is never copied and never larger than it ends.  The calling thread
// only coordinates: it reports progress and passes a cancel on.

#include <cstdint>
#include <string>

#include "core/telemetry/loader.h"
#include "core/telemetry/packet_store.h"
#include "core/telemetry/positioned_file.h"

namespace taviron {

inline constexpr std::int64_t kDefaultChunkRecords = 1024;
// Below this many lander packets the machine's thread count gives way to
// the serial pass: starting the workers would cost more than they save.
inline constexpr std::int64_t kSerialLoadBelow = 16384;

// Threads a full load of `records` lander packets uses (1: the serial pass).
int ClassifyThreadCount(const ClassifyOptions& options, std::int64_t records);

enum class ParallelPass : std::uint8_t {
  Done,
  Cancelled,
  // Not run, the store as it was: one thread, a store that already has
  // entries, a file that cannot be opened, or a file whose contents changed
  // between the two passes.  The caller runs the serial pass.
  NotRun,
};

// Lander packets 1..Counts.LanderPacketCount of `path` into a store without
// entries, as Classify_Binary_Packets does.
ParallelPass ClassifyBinaryInParallel(PacketStore& store, const std::string& path, int recordSize,
                                      const ClassifyOptions& options);
// The same through the file a load opened.
ParallelPass ClassifyBinaryInParallel(PacketStore& store, const PositionedFile& file,
                                      int recordSize, const ClassifyOptions& options);

}  // namespace taviron
