// Reading a recording's housekeeping back out of the archive: its entries
// with the values stored of them, and where its short tests start.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/archive/archive_schema.h"
#include "core/archive/campaign_archive.h"

namespace taviron {

namespace {

// The kind of a housekeeping row from its label as archived (trimmed):
// the first kind of that label, so "Unknown" is the housekeeping list's own.
PacketKind HousekeepingKindOf(std::string_view archived) {
  for (int k = 0; k < kPacketKindCount; ++k) {
    const auto kind = static_cast<PacketKind>(k);
    std::string_view label = KindLabel(kind);
    while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    if (label == archived) return kind;
  }
  return PacketKind::HousekeepingUnknown;
}

std::int32_t Clamped32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Rows between two looks at `progress`.
constexpr std::int64_t kProgressStep = 4096;

}  // namespace

double ArchivedHousekeeping::Value(std::int64_t k, int sensor) const {
  if (k < 1 || k > static_cast<std::int64_t>(entries.size()) || sensor < 1 ||
      sensor > kArchiveSensors) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return values[static_cast<size_t>((k - 1) * kArchiveSensors + (sensor - 1))];
}

CampaignArchive::HousekeepingResult CampaignArchive::ReadHousekeeping(std::int64_t id,
                                                                      const ProgressFn& progress) {
  HousekeepingResult r;
  ListResult list = List();
  if (list.error) {
    r.error = list.error;
    return r;
  }
  const auto found = std::find_if(list.recordings.begin(), list.recordings.end(),
                                  [id](const ArchivedRecording& a) { return a.id == id; });
  if (found == list.recordings.end()) {
    r.error = ArchiveError{DbFault::Other,
                           "archive " + name_ + " holds no recording " + std::to_string(id)};
    return r;
  }
  ArchivedHousekeeping hk;
  hk.recording = std::move(*found);
  try {
    std::string sql = "SELECT entry, lander_packet, kind, sequence_count, lander_time";
    for (int s = 1; s <= kArchiveSensors; ++s) sql += ", s" + std::to_string(s);
    sql += " FROM housekeeping_packet WHERE recording_id = ? ORDER BY entry";
    auto q = engine_->Prepare(sql);
    q->BindInt(1, id);
    const double expected =
        static_cast<double>(std::max<std::int64_t>(hk.recording.counts.HousekeepingCount, 1));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::int64_t rows = 0;
    while (q->Step()) {
      const std::int64_t entry = q->Int(0);
      const auto have = static_cast<std::int64_t>(hk.entries.size());
      // Entries are numbered from 1 without gaps; a gap is held by empty
      // entries, a repeat is not taken.
      if (entry <= have) continue;
      for (std::int64_t k = have + 1; k < entry; ++k) {
        hk.entries.emplace_back();
        hk.values.insert(hk.values.end(), kArchiveSensors, nan);
      }
      PacketEntry e;
      e.LanderPacketNumber = Clamped32(q->Int(1));
      e.Kind = HousekeepingKindOf(q->Text(2));
      e.SequenceCount = std::clamp<std::int64_t>(q->Int(3), -1, 16383);
      e.LanderTime = Clamped32(q->Int(4));
      hk.entries.push_back(e);
      for (int s = 1; s <= kArchiveSensors; ++s) {
        hk.values.push_back(q->IsNull(4 + s) ? nan : q->Real(4 + s));
      }
      if (progress && ++rows % kProgressStep == 1 &&
          !progress(std::min(1.0, static_cast<double>(rows - 1) / expected))) {
        r.error = ArchiveError{DbFault::Cancelled, "archive " + name_ + ": cancelled"};
        return r;
      }
    }
    auto t = engine_->Prepare(
        "SELECT mode, first_entry, lander_time FROM short_test WHERE recording_id = ? ORDER BY "
        "first_entry, mode");
    t->BindInt(1, id);
    while (t->Step()) hk.shortTests.push_back({t->Text(0), t->Int(1), t->Int(2)});
  } catch (const DbError& e) {
    r.error = Fault(e);
    return r;
  }
  if (progress) progress(1.0);
  r.housekeeping = std::move(hk);
  return r;
}

}  // namespace taviron
