#pragma once

// The binary classification of a full load on worker threads.  The file is
// split at lander packet boundaries into chunks; lander packets are
// independent of one another, so each chunk is classified on its own, in
// one pass: a worker walks its chunk into lists of its own, learns where
// they go from the chunk before, and copies them into the store's lists,
// which are reserved beforehand and cut to their length at the end without
// a copy.  A file with more entries than the reservation is counted first
// and then classified into lists made exactly long enough.  The calling
// thread only coordinates: it reports progress and passes a cancel on.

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

// The CPUs this process may run on (its affinity mask, so `taskset -c 0`
// gives 1), at least 1.
int UsableCpuCount();

// Bytes of an OSK file per chunk of the parallel load, and the size below
// which the serial pass reads it.
inline constexpr std::int64_t kDefaultOskChunkBytes = std::int64_t{1} << 20;
inline constexpr std::int64_t kSerialOskBelow = std::int64_t{2} << 20;
// Threads a full load of an OSK file of `bytes` bytes uses.
int OskThreadCount(const ClassifyOptions& options, std::int64_t bytes);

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

// An OSK file into a store without entries, as the serial pass of
// Classify_OSK_Packets does.  The file is cut into chunks at separators
// (a chunk boundary inside a value moves to the value's end); a first pass
// counts each chunk's values, and so tells where every record starts; a
// second pass reads, on each chunk, the records that start in it (reading
// on into the next chunk for the last one), and the chunks' entries and
// sensor bytes go into the store in file order as the chunks are done, so
// that a load holds little more than the store it ends with.  Values are
// read by OskValueCursor, as the serial pass's tokenizer reads them; those
// an entry does not take are only checked to fit.  Any fault (a value that is no
// number, an empty value, a field that does not fit, a value count that is
// not whole records) gives NotRun with the store untouched: the serial pass
// then names the first fault exactly as it always has.
ParallelPass ClassifyOskInParallel(PacketStore& store, const PositionedFile& file,
                                   const ClassifyOptions& options);

}  // namespace taviron
