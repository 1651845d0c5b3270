#pragma once

// The events feed: the information packets of the session as one list,
// oldest first, each with its header facts, its kind label, a category and
// its decoded plain-language text (the information window's decoding, read
// from the file once when the entry arrives).  The Events window shows it
// and taviron-cli watch prints it.  The feed follows the session's change
// records: a poll appends the new information entries, a new generation
// (a load, real time switched on, Byte Reverse, a calibration, a restarted
// log) builds it again from entry 1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/shell/session.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// How the Events window marks a row.
enum class EventCategory : std::uint8_t {
  Normal,   // progress events, acceptance reports, memory dumps and checksums
  Warning,  // warning (anomalous) events and rejected telecommands
  Limit,    // the instrument's own limit events: safe limit violation,
            // operating limit excursion and return (in the summary these are
            // only "Warning Anomalous Event")
};
inline constexpr int kEventCategoryCount = 3;
// "normal", "warning", "limit".
std::string_view EventCategoryName(EventCategory category);

// Kinds of the information list that the feed holds, in the order a kind
// filter offers them.  Empty slots (the unused rest of a lander packet) are
// not events and are left out of the feed.
inline constexpr std::array<PacketKind, 10> kEventKinds = {
    PacketKind::NormalProgressEvent, PacketKind::WarningAnomalousEvent,
    PacketKind::NpeMemoryChecksum,   PacketKind::UnknownProgressEvent,
    PacketKind::AcceptanceSuccess,   PacketKind::AcceptanceFailure,
    PacketKind::MemoryChecksum,      PacketKind::UnknownAcceptance,
    PacketKind::MemoryDump,          PacketKind::Unknown,
};

// Between the decoded lines of an event's text.
inline constexpr std::string_view kEventLineSeparator = " | ";

// The decoded text of an event.  The feed keeps each distinct text once
// (the same event comes many times in a long recording) and the rows share
// it; a row's text lives as long as the row, whatever becomes of the feed.
class EventText {
 public:
  EventText() = default;
  explicit EventText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return str().empty(); }
  bool operator==(const EventText& o) const { return str() == o.str(); }

 private:
  static const std::string& Empty();
  std::shared_ptr<const std::string> text_;
};

struct EventRow {
  std::int64_t entry = 0;  // information entry number (1-based)
  // The used decoded lines of the information window, first to last used,
  // joined with kEventLineSeparator (an empty line between two used ones
  // stays as an empty part).  "" for an OSK file, whose packets are not
  // decoded, and for kinds without a rule.
  EventText text;
  std::int32_t landerPacket = 0;
  std::int32_t landerTime = -1;     // seconds; -1 when the packet has none
  std::int16_t sequenceCount = -1;  // 0..16383; -1 when the packet has none
  PacketKind kind = PacketKind::Unknown;
  EventCategory category = EventCategory::Normal;

  // The text as a string (the same as `text`).
  const std::string& Text() const { return text.str(); }
  // The kind label as the summary shows it, with its padding.
  std::string_view KindLabel() const { return taviron::KindLabel(kind); }
  // The kind label without its padding ("Warning Anomalous Event").
  std::string_view KindName() const;
  bool operator==(const EventRow&) const = default;
};

// What one Apply changed.
struct EventFeedUpdate {
  bool rebuilt = false;   // the rows were built again from entry 1
  std::size_t first = 0;  // index into Rows() of the first new row
  std::size_t count = 0;  // rows added (after a rebuild: all rows)
  bool Empty() const { return !rebuilt && count == 0; }
};

class EventFeed {
 public:
  // Brings the feed up to `change`: when the change outdates the feed's
  // generation every information entry of the session is read again,
  // otherwise only the entries the change added.  A change that adds
  // nothing (collection off) leaves the rows as they are, and so does any
  // change while the loaded file is not the one the store was built from
  // (gone, cut short, replaced): its rows are read again when it is back.
  EventFeedUpdate Apply(const Session& session, const ChangeRecord& change);
  // Builds the feed from every information entry of the session.
  EventFeedUpdate Rebuild(const Session& session);

  const std::vector<EventRow>& Rows() const { return rows_; }
  std::size_t Size() const { return rows_.size(); }
  // The generation the rows were read in (0 before the first Apply).
  std::uint64_t Generation() const { return generation_; }
  // The last information entry read (0 when none).
  std::int64_t LastEntry() const { return lastEntry_; }
  // Index into Rows() of information entry `entry`; -1 when it is not in
  // the feed (an empty slot, or not read yet).
  std::int64_t RowOfEntry(std::int64_t entry) const;

 private:
  // Appends the events among information entries first..last.
  void Append(const Session& session, std::int64_t first, std::int64_t last);

  // The text kept for `text`.
  EventText Keep(std::string text);

  std::vector<EventRow> rows_;
  // Each distinct text of this generation once, by its content.
  std::unordered_map<std::string_view, std::shared_ptr<const std::string>> texts_;
  std::uint64_t generation_ = 0;
  std::int64_t lastEntry_ = 0;
};

// The feed's filter: a kind (or all), a category (or all) and a text that
// must occur, case-insensitively, in the decoded text or the kind label.
struct EventFilter {
  bool anyKind = true;
  PacketKind kind = PacketKind::WarningAnomalousEvent;  // when !anyKind
  bool anyCategory = true;
  EventCategory category = EventCategory::Normal;  // when !anyCategory
  std::string text;                                // "" = every text

  bool Active() const { return !anyKind || !anyCategory || !text.empty(); }
  bool Matches(const EventRow& row) const;
};

// Indexes into `rows`, from `from` on, of the rows that pass `filter`, in
// order (so a window filters only the rows a poll appended).
std::vector<std::size_t> FilterEvents(const std::vector<EventRow>& rows, const EventFilter& filter,
                                      std::size_t from = 0);

// One event as a line of text, tab-separated: entry, lander time, kind
// name, category name, text.
std::string EventLine(const EventRow& row);

}  // namespace taviron
