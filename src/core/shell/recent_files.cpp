#include "core/shell/recent_files.h"

#include <algorithm>
#include <cctype>

#include "core/telemetry/packet_ids.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

void RecentFiles::Add(const std::string& path, FileFormat format, bool byteReverse) {
  Remove(path);
  items_.insert(items_.begin(), RecentFile{path, format, byteReverse});
  if (items_.size() > limit_) items_.resize(limit_);
}

void RecentFiles::Remove(const std::string& path) {
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const RecentFile& r) { return r.path == path; }),
               items_.end());
}

// The pointer goes into items_, so a later Add or Remove can leave it dangling.
const RecentFile* RecentFiles::Find(const std::string& path) const {
  for (const RecentFile& r : items_) {
    if (r.path == path) return &r;
  }
  return nullptr;
}

std::vector<std::string> RecentFiles::Serialize() const {
  std::vector<std::string> out;
  for (const auto& r : items_) {
    out.push_back(std::string(FormatName(r.format)) + (r.byteReverse ? "|low|" : "|high|") +
                  r.path);
  }
  return out;
}

RecentFiles RecentFiles::Deserialize(const std::vector<std::string>& lines, size_t limit) {
  RecentFiles list(limit);
  // Add puts each entry in front, so reading from the last line restores the saved order: lines A,
  // B are added B, then A. If a path occurs twice, the earlier line wins.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const size_t bar = it->find('|');
    if (bar == std::string::npos) continue;
    const auto format = ParseFormat(it->substr(0, bar));
    std::string path = it->substr(bar + 1);
    bool byteReverse = true;
    for (const auto& [order, reverse] : {std::pair{"low|", true}, std::pair{"high|", false}}) {
      if (path.rfind(order, 0) == 0) {
        path.erase(0, std::string_view(order).size());
        byteReverse = reverse;
        break;
      }
    }
    if (!format || path.empty()) continue;
    list.Add(path, *format, byteReverse);
  }
  return list;
}

namespace {

// Records among the first few whose first packet has a known identifier.
int Matches(TelemetryFile& f, int recordSize, bool reverse) {
  int hits = 0;
  // Rounding up counts a partial last record: 283 bytes at record size 282 give 2.
  const std::int64_t records = std::min<std::int64_t>(16, (f.Size() + recordSize - 1) / recordSize);
  for (std::int64_t n = 0; n < records; ++n) {
    // Offsets count from 1: with 282-byte records the second identifier is read at 282 + 23 = 305.
    if (IsKnownPacketId(f.Get_Word(n * recordSize + 23, reverse))) ++hits;
  }
  return hits;
}

}  // namespace

FileFormat SuggestFormat(const std::string& path) {
  TelemetryFile f(path, 1 << 14);
  if (!f.IsOpen() || f.Size() == 0) return FileFormat::CSS;
  // Text of numbers, commas and line ends: OSK.
  bool text = true;
  const std::int64_t probe = std::min<std::int64_t>(f.Size(), 4096);
  for (std::int64_t i = 1; i <= probe && text; ++i) {
    const unsigned char c = f.Byte(i);
    text = std::isdigit(c) || c == ',' || c == '-' || c == '+' || c == '.' || c == ' ' ||
           c == '\t' || c == '\r' || c == '\n' || c == 'e' || c == 'E';
  }
  if (text) return FileFormat::OSK;
  // The record size whose records start with the most known identifiers,
  // else the one that divides the file; each stands for the first format
  // of that size.
  int best = 0;
  int bestMatches = -1;
  bool tie = false;
  for (const TelemetryFormat& format : TelemetryFormats()) {
    if (!format.Binary() || BinaryFormatOfRecordSize(format.recordSize) != format.id) continue;
    const int m =
        std::max(Matches(f, format.recordSize, false), Matches(f, format.recordSize, true));
    if (m > bestMatches) {
      best = format.recordSize;
      bestMatches = m;
      tie = false;
    } else if (m == bestMatches) {
      tie = true;
    }
  }
  if (best > 0 && !tie) return BinaryFormatOfRecordSize(best);
  for (const TelemetryFormat& format : TelemetryFormats()) {
    if (format.Binary() && f.Size() % format.recordSize == 0) return format.id;
  }
  return TelemetryFormats().front().id;
}

}  // namespace taviron
