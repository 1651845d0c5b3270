#include "core/information/event_feed.h"

#include <algorithm>

#include "core/display/number_format.h"
#include "core/information/information_display.h"

namespace taviron {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `needle` occurs in `hay`, ASCII letters compared without case.
bool ContainsNoCase(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return true;
  const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                              [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
  return it != hay.end();
}

// The used decoded lines, first to last used.
std::string DecodedText(const InformationDecoding& decoding) {
  int used = 0;
  for (int n = 1; n <= kDecodedLineCount; ++n) {
    if (!decoding.Line(n).text.empty()) used = n;
  }
  std::string text;
  for (int n = 1; n <= used; ++n) {
    if (n > 1) text += kEventLineSeparator;
    text += decoding.Line(n).text;
  }
  return text;
}

// The instrument's limit events first; then what the information window
// writes in red (warning events, rejected telecommands, start-up
// anomalies); an OSK packet, which is not decoded, by its kind.
EventCategory CategoryOf(const PacketEntry& p, const InformationWords& words,
                         const InformationDecoding& decoding, bool decoded) {
  if (decoded) {
    if (IsInstrumentLimitEvent(p.Kind, words.Word(9))) return EventCategory::Limit;
    for (const DecodedLine& line : decoding.lines) {
      if (!line.text.empty() && line.color == kRed) return EventCategory::Warning;
    }
    return EventCategory::Normal;
  }
  return p.Kind == PacketKind::WarningAnomalousEvent || p.Kind == PacketKind::AcceptanceFailure
             ? EventCategory::Warning
             : EventCategory::Normal;
}

}  // namespace

std::string_view EventCategoryName(EventCategory category) {
  switch (category) {
    case EventCategory::Normal:
      return "normal";
    case EventCategory::Warning:
      return "warning";
    case EventCategory::Limit:
      return "limit";
  }
  return "";
}

const std::string& EventText::Empty() {
  static const std::string empty;
  return empty;
}

std::string_view EventRow::KindName() const {
  std::string_view label = KindLabel();
  while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  return label;
}

EventFeedUpdate EventFeed::Apply(const Session& session, const ChangeRecord& change) {
  // Nothing is read from a file that is not the one the store was built
  // from (gone, cut short, replaced): the rows stay as they were read, and
  // are read again when it is back.
  if (!session.FileReadable()) return {};
  if (change.Outdates(generation_)) return Rebuild(session);
  const EntryRange added = change.Added(ListId::Information);
  EventFeedUpdate update;
  update.first = rows_.size();
  // Entries already read (a change that repeats a range) are not read again.
  const std::int64_t first = std::max(added.first, lastEntry_ + 1);
  if (added.last >= first) Append(session, first, added.last);
  update.count = rows_.size() - update.first;
  return update;
}

EventFeedUpdate EventFeed::Rebuild(const Session& session) {
  rows_.clear();
  texts_.clear();
  lastEntry_ = 0;
  generation_ = session.Generation();
  Append(session, 1, session.Store().InformationList.Count());
  return {true, 0, rows_.size()};
}

void EventFeed::Append(const Session& session, std::int64_t first, std::int64_t last) {
  const EntryList& list = session.Store().InformationList;
  last = std::min(last, list.Count());
  // Packets of the byte-packet formats are decoded; an OSK packet is not.
  const bool decoded = IsBinaryFormat(session.Format());
  PacketReader reader = OpenPacketReader(session);
  InformationWords words;
  InformationDecoding decoding;
  for (std::int64_t k = std::max<std::int64_t>(first, 1); k <= last; ++k) {
    lastEntry_ = k;
    const PacketEntry& p = list[k];
    // Empty slots (the unused rest of a lander packet) are not read.
    if (p.Kind == PacketKind::Empty) continue;
    EventRow row;
    row.entry = k;
    row.landerPacket = p.LanderPacketNumber;
    row.landerTime = p.LanderTime;
    row.sequenceCount = static_cast<std::int16_t>(p.SequenceCount);
    row.kind = p.Kind;
    if (decoded) {
      decoding = DecodeInformationEntry(session, reader, p, words);
      row.text = Keep(DecodedText(decoding));
    }
    row.category = CategoryOf(p, words, decoding, decoded);
    rows_.push_back(row);
  }
}

EventText EventFeed::Keep(std::string text) {
  if (const auto it = texts_.find(text); it != texts_.end()) return EventText(it->second);
  auto kept = std::make_shared<const std::string>(std::move(text));
  texts_.emplace(*kept, kept);
  return EventText(std::move(kept));
}

std::int64_t EventFeed::RowOfEntry(std::int64_t entry) const {
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), entry,
                                   [](const EventRow& r, std::int64_t e) { return r.entry < e; });
  if (it == rows_.end() || it->entry != entry) return -1;
  return it - rows_.begin();
}

bool EventFilter::Matches(const EventRow& row) const {
  if (!anyKind && row.kind != kind) return false;
  if (!anyCategory && row.category != category) return false;
  return text.empty() || ContainsNoCase(row.Text(), text) || ContainsNoCase(row.KindLabel(), text);
}

std::vector<std::size_t> FilterEvents(const std::vector<EventRow>& rows, const EventFilter& filter,
                                      std::size_t from) {
  std::vector<std::size_t> out;
  for (std::size_t i = from; i < rows.size(); ++i) {
    if (filter.Matches(rows[i])) out.push_back(i);
  }
  return out;
}

std::string EventLine(const EventRow& row) {
  std::string line = Dec(row.entry);
  line += '\t';
  line += Dec(row.landerTime);
  line += '\t';
  line += row.KindName();
  line += '\t';
  line += EventCategoryName(row.category);
  line += '\t';
  line += row.Text();
  return line;
}

}  // namespace taviron
