#include "core/viewers/trend_overlay.h"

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
