#pragma once

// A second recording drawn over the sensor trend: read by the loader into a
// store of its own, which the session never sees (the loaded file stays
// the session's), and converted with the session's tables; or read from
// the campaign archive, its entries into such a store and plotted with the
// values archived of them.  Its series are
// the sensors of the trend, in the same colours, with its lander times
// moved by an offset.  By default the offset puts its first short test on
// the first short test of the loaded file; without a short test in either,
// it puts their first housekeeping entries together.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/campaign_archive.h"
#include "core/display/lander_time.h"
#include "core/telemetry/loader.h"
#include "core/telemetry/packet_reader.h"
#include "core/telemetry/packet_store.h"
#include "core/viewers/trend_series.h"

namespace taviron {

// Where a recording's trend can be put against another's: the lander time
// of its first short test (of either mode) and of its first housekeeping
// entry that carries readings.
struct TrendAnchors {
  std::optional<std::int64_t> firstTest;
  std::optional<std::int64_t> firstEntry;
};
TrendAnchors FindTrendAnchors(const PacketStore& store, PacketReader& reader);
// The session's loaded file (no short test is looked for in a file that is
// not as it was read).
TrendAnchors FindTrendAnchors(const Session& session);

enum class TrendAlignment : std::uint8_t {
  ShortTests,    // the first short tests start together
  FirstEntries,  // the first housekeeping entries are together
  None,          // nothing to align on: offset 0
  User,          // the offset the user wrote
};

struct TrendOffset {
  std::int64_t seconds = 0;  // added to the overlay's lander times
  TrendAlignment by = TrendAlignment::None;
};
// The default offset of an overlay with anchors `overlay` over a recording
// with anchors `main`.
TrendOffset AlignTrends(const TrendAnchors& main, const TrendAnchors& overlay);

// What the window says of the alignment: "first short tests", ...
std::string_view TrendAlignmentText(TrendAlignment by);

// An offset as the user writes it: a lander time in seconds or d hh:mm:ss
// with an optional sign ("-3600", "+0 01:00:00"); and as it is shown, in the
// format of the lander times ("+3600", "-0 01:00:00").
std::optional<std::int64_t> ParseTrendOffset(std::string_view text);
std::string FormatTrendOffset(std::int64_t seconds, LanderTimeFormat format);

// The rows an archived recording is chosen by for an overlay, in columns:
// its number, file name, test, unit, start and when it was added.
std::vector<std::string> ArchiveOverlayChoices(const std::vector<ArchivedRecording>& recordings);

class TrendOverlay {
 public:
  struct LoadOutcome {
    std::unique_ptr<TrendOverlay> overlay;
    std::optional<LoadError> error;  // the fault, or cancelled
  };
  // Reads `path` in `format` with the session's sensor layout and the byte
  // order given, finds its anchors and aligns it on the session's loaded
  // file.  Nothing of the session changes.
  static LoadOutcome Load(const Session& session, const std::string& path, FileFormat format,
                          bool byteReverse, ProgressFn progress = {});
  // Reads recording `id` of `archive` (FromArchive).  Nothing of the
  // session changes.
  struct ArchiveOutcome {
    std::unique_ptr<TrendOverlay> overlay;
    std::optional<ArchiveError> error;  // the fault, or cancelled
  };
  static ArchiveOutcome LoadFromArchive(const Session& session, CampaignArchive& archive,
                                        std::int64_t id, const ProgressFn& progress = {});
  // An archived recording's housekeeping, aligned on the session's loaded
  // file: its first short test is the first archived with a lander time.
  static std::unique_ptr<TrendOverlay> FromArchive(const Session& session,
                                                   ArchivedHousekeeping housekeeping);
  // A store built elsewhere (tests), with its anchors.
  TrendOverlay(PacketStore store, std::string path, FileFormat format, TrendAnchors anchors);

  const std::string& Path() const { return path_; }
  // The file name without its folder.
  std::string Name() const;
  FileFormat Format() const { return format_; }
  // The archive's number of the recording; 0 for a file.
  std::int64_t ArchiveRecording() const { return archiveRecording_; }
  const PacketStore& Store() const { return store_; }
  TrendSource Source(const Session& session) const { return {session, store_, stored_.get()}; }
  const TrendAnchors& Anchors() const { return anchors_; }

  // Its series: the sensors of `main` in their colours, converted with the
  // session's tables of now (again after a calibration).
  void Follow(const Session& session, const TrendSeriesSet& main);
  const TrendSeriesSet& Series() const { return series_; }

  const TrendOffset& Offset() const { return offset_; }
  // The user's own offset.
  void SetOffset(std::int64_t seconds);
  // The default offset over a recording with anchors `main`.
  void Align(const TrendAnchors& main);
  // Its earliest and latest lander time with the offset added.
  std::optional<TrendSeriesSet::Extent> ShiftedExtent() const;

 private:
  PacketStore store_;
  std::string path_;
  FileFormat format_ = FileFormat::None;
  TrendAnchors anchors_;
  std::int64_t archiveRecording_ = 0;
  std::unique_ptr<const TrendStoredValues> stored_;
  TrendSeriesSet series_;
  TrendOffset offset_;
};

}  // namespace taviron
