#include "core/telemetry/source_identity.h"

#include <algorithm>

namespace taviron {

namespace {

// Bytes kept at either end: a lander packet of a binary file; of an OSK
// file (whose records have no fixed length) as much as a record of short
// values takes.
constexpr std::int64_t kOskEndBytes = 4096;

std::int64_t EndBytes(FileFormat format) {
  return IsBinaryFormat(format) ? RecordSize(format) : kOskEndBytes;
}

}  // namespace

SourceIdentity SourceIdentityOf(const PositionedFile& file, FileFormat format,
                                std::int64_t readEnd) {
  SourceIdentity id;
  id.stamp = file.Stamp();
  id.readEnd = std::clamp<std::int64_t>(readEnd, 0, file.Size());
  const std::int64_t n = std::min(EndBytes(format), id.readEnd);
  id.head = file.Bytes(0, n);
  id.tail = file.Bytes(id.readEnd - n, n);
  return id;
}

FileMatch CompareWithIdentity(const SourceIdentity& was, const PositionedFile& now) {
  const FileStamp& is = now.Stamp();
  if (!is.SameFile(was.stamp)) return FileMatch::Replaced;
  if (is.size < was.stamp.size) return FileMatch::Shorter;
  if (is.size == was.stamp.size && is.modifiedNs == was.stamp.modifiedNs) return FileMatch::Same;
  const auto n = static_cast<std::int64_t>(was.head.size());
  if (now.Bytes(0, n) != was.head || now.Bytes(was.readEnd - n, n) != was.tail) {
    return FileMatch::Rewritten;
  }
  // Written without growing: not the bytes that were read, whatever its
  // ends say.
  if (is.size == was.stamp.size) return FileMatch::Rewritten;
  return FileMatch::Grown;
}

}  // namespace taviron
