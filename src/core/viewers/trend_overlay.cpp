#include "core/viewers/trend_overlay.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/shorttest/test_list.h"
#include "core/shorttest/test_mode.h"

namespace taviron {

TrendAnchors FindTrendAnchors(const PacketStore& store, PacketReader& reader) {
  TrendAnchors anchors;
  const EntryList& hk = store.HousekeepingList;
  const std::int64_t hkCount = std::min(store.Counts.HousekeepingCount, hk.Count());
  for (std::int64_t h = 1; h <= hkCount; ++h) {
    if (CarriesSensorReadings(hk[h]) && hk[h].LanderTime >= 0) {
      anchors.firstEntry = hk[h].LanderTime;
      break;
    }
  }
  if (!reader.IsOpen()) return anchors;
  const EntryList& science = store.ScienceList;
  for (std::int64_t i = 1; i <= science.Count() && !anchors.firstTest; ++i) {
    if (science[i].Kind != PacketKind::AuxiliaryData || science[i].LanderTime < 0) continue;
    for (ShortTestMode mode : {ShortTestMode::CruisePhase, ShortTestMode::Eaft}) {
      if (IsShortTestStart(science, i, reader, mode)) {
        anchors.firstTest = science[i].LanderTime;
        break;
      }
    }
  }
  return anchors;
}

TrendAnchors FindTrendAnchors(const Session& session) {
  if (session.DataFileName().empty() || !session.FileReadable()) {
    PacketReader none("", FileFormat::None, session.ByteReverse());
    return FindTrendAnchors(session.Store(), none);
  }
  PacketReader reader = OpenPacketReader(session);
  return FindTrendAnchors(session.Store(), reader);
}

TrendOffset AlignTrends(const TrendAnchors& main, const TrendAnchors& overlay) {
  if (main.firstTest && overlay.firstTest) {
    return {*main.firstTest - *overlay.firstTest, TrendAlignment::ShortTests};
  }
  if (main.firstEntry && overlay.firstEntry) {
    return {*main.firstEntry - *overlay.firstEntry, TrendAlignment::FirstEntries};
  }
  return {0, TrendAlignment::None};
}

std::string_view TrendAlignmentText(TrendAlignment by) {
  switch (by) {
    case TrendAlignment::ShortTests:
      return "first short tests aligned";
    case TrendAlignment::FirstEntries:
      return "first entries aligned (no short test in both)";
    case TrendAlignment::None:
      return "nothing to align on";
    case TrendAlignment::User:
      return "offset of your own";
  }
  return "";
}

std::optional<std::int64_t> ParseTrendOffset(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::optional<std::int64_t> t = ParseLanderTime(text);
  if (!t) return std::nullopt;
  return negative ? -*t : *t;
}

std::string FormatTrendOffset(std::int64_t seconds, LanderTimeFormat format) {
  const std::int64_t magnitude = seconds < 0 ? -seconds : seconds;
  return (seconds < 0 ? "-" : "+") + FormatLanderTime(magnitude, format);
}

TrendOverlay::LoadOutcome TrendOverlay::Load(const Session& session, const std::string& path,
                                             FileFormat format, bool byteReverse,
                                             ProgressFn progress) {
  ClassifyOptions options = session.MakeClassifyOptions(std::move(progress));
  options.byteReverse = byteReverse;
  LoadResult r = LoadTelemetryFile(path, format, options);
  if (!r.store) return {nullptr, r.error ? *r.error : LoadError{"Cannot load " + path}};
  Save_Packet_Counts(*r.store);
  PacketReader reader(path, format, byteReverse, &r.store->OskRecordOffsets);
  const TrendAnchors anchors = FindTrendAnchors(*r.store, reader);
  auto overlay = std::make_unique<TrendOverlay>(std::move(*r.store), path, format, anchors);
  overlay->Align(FindTrendAnchors(session));
  // Its entries are taken in at once (its time extent is known before any
  // sensor is plotted).
  overlay->series_.Extend(overlay->Source(session));
  return {std::move(overlay), std::nullopt};
}

namespace {

// The values of an archived recording, entry by entry.
class ArchivedValues : public TrendStoredValues {
 public:
  explicit ArchivedValues(ArchivedHousekeeping housekeeping) : hk_(std::move(housekeeping)) {}
  double Value(int sensor, std::int64_t h) const override { return hk_.Value(h, sensor); }

 private:
  ArchivedHousekeeping hk_;
};

}  // namespace

std::vector<std::string> ArchiveOverlayChoices(const std::vector<ArchivedRecording>& recordings) {
  std::vector<std::vector<std::string>> cells;
  for (const ArchivedRecording& a : recordings) {
    cells.push_back({"#" + std::to_string(a.id), std::filesystem::path(a.path).filename().string(),
                     a.testName.empty() ? "-" : a.testName, a.unit.empty() ? "-" : a.unit,
                     a.startTime.empty() ? "start -" : "start " + a.startTime,
                     "added " + a.addedAt});
  }
  std::vector<size_t> widths;
  for (const auto& row : cells) {
    widths.resize(row.size());
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::vector<std::string> rows;
  for (const auto& row : cells) {
    std::string text;
    for (size_t c = 0; c < row.size(); ++c) {
      const std::string pad(widths[c] - row[c].size(), ' ');
      // The number to the right, the texts to the left; the last one
      // unpadded.
      if (c == 0) {
        text += pad + row[c] + "  ";
      } else if (c + 1 < row.size()) {
        text += row[c] + pad + "  ";
      } else {
        text += row[c];
      }
    }
    rows.push_back(std::move(text));
  }
  return rows;
}

TrendOverlay::ArchiveOutcome TrendOverlay::LoadFromArchive(const Session& session,
                                                           CampaignArchive& archive,
                                                           std::int64_t id,
                                                           const ProgressFn& progress) {
  CampaignArchive::HousekeepingResult r = archive.ReadHousekeeping(id, progress);
  if (!r.housekeeping) return {nullptr, r.error};
  return {FromArchive(session, std::move(*r.housekeeping)), std::nullopt};
}

std::unique_ptr<TrendOverlay> TrendOverlay::FromArchive(const Session& session,
                                                        ArchivedHousekeeping housekeeping) {
  PacketStore store;
  for (const PacketEntry& e : housekeeping.entries) store.HousekeepingList.Append(e);
  store.Counts.HousekeepingCount = store.HousekeepingList.Count();
  // No bytes are read: the first entry is found as for a file, the first
  // short test is the archive's.
  PacketReader none("", FileFormat::None, housekeeping.recording.byteReverse);
  TrendAnchors anchors = FindTrendAnchors(store, none);
  for (const ArchivedHousekeeping::TestStart& t : housekeeping.shortTests) {
    if (t.landerTime >= 0) {
      anchors.firstTest = t.landerTime;
      break;
    }
  }
  const ArchivedRecording& a = housekeeping.recording;
  auto overlay = std::make_unique<TrendOverlay>(
      std::move(store), a.path, ParseFormat(a.format).value_or(FileFormat::None), anchors);
  overlay->archiveRecording_ = a.id;
  overlay->stored_ = std::make_unique<ArchivedValues>(std::move(housekeeping));
  overlay->Align(FindTrendAnchors(session));
  overlay->series_.Extend(overlay->Source(session));
  return overlay;
}

TrendOverlay::TrendOverlay(PacketStore store, std::string path, FileFormat format,
                           TrendAnchors anchors)
    : store_(std::move(store)), path_(std::move(path)), format_(format), anchors_(anchors) {}

std::string TrendOverlay::Name() const { return std::filesystem::path(path_).filename().string(); }

void TrendOverlay::Follow(const Session& session, const TrendSeriesSet& main) {
  const TrendSource source = Source(session);
  // Sensors no longer plotted go, and a sensor whose colour changed (taken
  // off and ticked again) is added again in its new colour.
  std::vector<int> gone;
  for (const SensorTrend& s : series_.Series()) {
    const SensorTrend* m = main.Find(s.sensor);
    if (!m || m->colour != s.colour) gone.push_back(s.sensor);
  }
  for (int sensor : gone) series_.Remove(sensor);
  series_.Extend(source);
  for (const SensorTrend& m : main.Series()) {
    if (!series_.Contains(m.sensor)) series_.Add(source, m.sensor, m.colour);
  }
}

void TrendOverlay::SetOffset(std::int64_t seconds) { offset_ = {seconds, TrendAlignment::User}; }

void TrendOverlay::Align(const TrendAnchors& main) { offset_ = AlignTrends(main, anchors_); }

std::optional<TrendSeriesSet::Extent> TrendOverlay::ShiftedExtent() const {
  auto extent = series_.TimeExtent();
  if (!extent) return extent;
  extent->min += static_cast<double>(offset_.seconds);
  extent->max += static_cast<double>(offset_.seconds);
  return extent;
}

}  // namespace taviron
