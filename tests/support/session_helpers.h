#pragma once

// Small helpers for tests that drive the session as the main window does.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/shell/session.h"

namespace taviron {

// One poll that must find new lander packets (`landerPackets` of them,
// unless it is -1); the record it published (an empty one when it found
// nothing, and the test fails).
inline ChangeRecord PollOnce(Session& session, std::int64_t landerPackets = -1) {
  const std::optional<ChangeRecord> poll = session.Poll();
  EXPECT_TRUE(poll.has_value()) << "the poll found no new lander packet";
  if (!poll) return {};
  if (landerPackets >= 0) {
    EXPECT_EQ(poll->landerPackets.Size(), landerPackets);
  }
  return *poll;
}

// The record of a poll that brought nothing: the session's generation, no
// new entries (a refresh with nothing new).
inline ChangeRecord NothingNew(const Session& session) {
  ChangeRecord r;
  r.kind = ChangeKind::Polled;
  r.generation = session.Generation();
  for (ListId list : {ListId::Housekeeping, ListId::Science, ListId::Information}) {
    const std::int64_t n = list == ListId::Housekeeping ? session.Counts().HousekeepingCount
                           : list == ListId::Science    ? session.Counts().ScienceCount
                                                        : session.Counts().InformationCount;
    r.added[static_cast<size_t>(list)] = {n + 1, n};
  }
  return r;
}

}  // namespace taviron
