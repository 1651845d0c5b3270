#pragma once

// Whether a binary file reads far better in the other byte order.  A file
// read in the wrong order classifies almost every lander packet as one
// unknown packet; the check looks at the identifier of the first instrument
// packet of the first lander packets in both orders.  It never changes the
// order itself: Byte Reverse keeps its meaning, the user decides.

#include <cstdint>
#include <string>

#include "core/telemetry/packet_store.h"

namespace taviron {

struct ByteOrderCheck {
  std::int64_t records = 0;        // lander packets looked at (empty slots left out)
  std::int64_t knownAsRead = 0;    // with a known identifier in the order read
  std::int64_t knownReversed = 0;  // ... in the other order
  // Nearly every record unknown as read, and most known the other way.
  bool otherOrderBetter = false;
};

// Looks at up to `maxRecords` lander packets of `path` (a binary format).
ByteOrderCheck CheckByteOrder(const std::string& path, FileFormat format, bool byteReverse,
                              std::int64_t maxRecords = 2000);

}  // namespace taviron
