/*
 * Pairs the housekeeping rows of one lander packet with store entries and builds the limit text of
 * each. A binary search finds the packet's first entry, then one pass over the rows advances an
 * entry number beside them, so both sides must be in the same order. With no monitored sensors the
 * result keeps its defaults.
 */
#include "core/viewers/concise_limits.h"

#include <algorithm>

#include "core/limits/alarm_list.h"
#include "core/shell/session.h"
#include "core/telemetry/packet_ids.h"

namespace taviron {

namespace {

bool IsHousekeepingRow(const std::string& kind) {
  return kind == ConciseKindText(kHousekeepingId, 0, 1) ||
         kind == ConciseKindText(kHousekeepingId, 0, 2);
}

}  // namespace

ConciseLimitRows ConciseLimitMarks(const Session& session, std::int64_t landerPacket,
                                   const ConciseRows& rows) {
  ConciseLimitRows out;
  const LimitMonitor& monitor = session.Monitor();
  if (monitor.Sensors().empty()) return out;
  const EntryList& list = session.Store().HousekeepingList;
  // The entries are in file order, so their lander packets never decrease.
  const PacketEntry* first = std::lower_bound(
      list.begin(), list.end(), landerPacket,
      [](const PacketEntry& e, std::int64_t l) { return e.LanderPacketNumber < l; });
  // Entry numbers start at 1: for lander packets 3, 5, 5, 7 and packet 5 the search stops at index
  // 1, so h is 2.
  std::int64_t h = (first - list.begin()) + 1;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (!IsHousekeepingRow(rows[r])) continue;
    // Once the packet's entries run out, the remaining rows keep entry 0.
    if (!list.Valid(h) || list[h].LanderPacketNumber != landerPacket) break;
    ConciseLimitRow& row = out[r];
    row.entry = h;
    for (const SensorLimitStatus& s : monitor.Sensors()) {
      const LimitState state = monitor.StateAt(s.sensor, h);
      if (state == LimitState::GREEN) continue;
      row.worst = WorseState(row.worst, state);
      if (!row.text.empty()) row.text += ", ";
      row.text += std::string(LimitStateWord(state)) + " " + s.label + " " +
                  LimitValueText(s.sensor, session.Readings().Value(session.Store(), s.sensor, h));
    }
    ++h;
  }
  return out;
}

}  // namespace taviron
