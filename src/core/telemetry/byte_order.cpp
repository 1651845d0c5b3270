#include "core/telemetry/byte_order.h"

#include <algorithm>

#include "core/telemetry/packet_ids.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

ByteOrderCheck CheckByteOrder(const std::string& path, FileFormat format, bool byteReverse,
                              std::int64_t maxRecords) {
  ByteOrderCheck c;
  const int recordSize = RecordSize(format);
  if (recordSize <= 0) return c;
  TelemetryFile file(path, size_t{1} << 16);
  if (!file.IsOpen()) return c;
  const std::int64_t records = std::min(maxRecords, file.Size() / recordSize);
  for (std::int64_t n = 0; n < records; ++n) {
    const std::int64_t p = n * recordSize + 23;
    const std::uint16_t asRead = file.Get_Word(p, byteReverse);
    if (asRead == kEmptyId) continue;  // the same in either order
    ++c.records;
    if (IsKnownPacketId(asRead)) ++c.knownAsRead;
    if (IsKnownPacketId(file.Get_Word(p, !byteReverse))) ++c.knownReversed;
  }
  // At most one record in ten known as read, and at least six in ten the
  // other way: a handful of records is too little to judge.
  c.otherOrderBetter =
      c.records >= 4 && c.knownAsRead * 10 <= c.records && c.knownReversed * 10 >= c.records * 6;
  return c;
}

}  // namespace taviron
