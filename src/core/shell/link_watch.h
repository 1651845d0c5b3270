#pragma once

// The link to the lander's data handling equipment, as real-time
// collection sees it: the age of the last received lander packet (the time
// of the last poll that grew the log) and, after a set time without growth,
// STALE, with since when.  The status bar and the notice line of the
// workstation show it and taviron-cli watch prints its transitions.  The
// watch learns of the session's changes through Observe (the same change
// records every window gets) and of time passing through Check, called on
// every poll tick; both clocks are injected so tests can move time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/shell/session.h"

namespace taviron {

// Measures ages (never goes back).
using LinkClock = std::function<std::chrono::steady_clock::time_point()>;
// Tells the time of day a packet came, for "since when".
using LinkWallClock = std::function<std::chrono::system_clock::time_point()>;

// The default time without growth after which the link is stale.
inline constexpr std::chrono::milliseconds kDefaultStaleAfter{10000};
// Shortest and longest accepted settings.
inline constexpr std::chrono::milliseconds kMinStaleAfter{100};
inline constexpr std::chrono::milliseconds kMaxStaleAfter{24 * 3600 * 1000};

enum class LinkState : std::uint8_t {
  Off,    // not collecting: nothing is expected
  Live,   // collecting, and the log grew within the set time
  Stale,  // collecting, and the log has not grown for the set time
};

enum class LinkTransition : std::uint8_t {
  None,
  WentStale,  // no growth for the set time
  Resumed,    // lander packets came again after being stale
};

struct LinkStatus {
  LinkState state = LinkState::Off;
  // Since the last growth (0 when off).
  std::chrono::milliseconds age{0};
  // When the last lander packets came (the load of the log when nothing
  // has come since collection was switched on).
  std::chrono::system_clock::time_point lastPacket{};
  // The set time without growth.
  std::chrono::milliseconds staleAfter = kDefaultStaleAfter;
  bool operator==(const LinkStatus&) const = default;
};

class LinkWatch {
 public:
  // Empty clocks mean the system's steady and wall clocks.
  explicit LinkWatch(LinkClock clock = {}, LinkWallClock wallClock = {});

  // The time without growth after which the link is stale, clamped to
  // kMinStaleAfter..kMaxStaleAfter.  A change takes effect at the next
  // Check.
  void SetStaleAfter(std::chrono::milliseconds staleAfter);
  std::chrono::milliseconds StaleAfter() const { return staleAfter_; }

  // Learns of one change of the session:
  //  - RealTimeStarted: collection on; the loaded log counts as received now
  //  - Polled, and LogRestarted when it brought lander packets: growth now;
  //    Resumed when the link was stale
  //  - RealTimeStopped, FileLoaded: collection off (no transition is told)
  //  - every other change: nothing
  LinkTransition Observe(const ChangeRecord& change);
  // Looks at the clock: WentStale once when the age reaches the set time
  // while collecting.
  LinkTransition Check();

  LinkStatus Status() const;
  LinkState State() const { return state_; }
  bool Collecting() const { return state_ != LinkState::Off; }
  bool Stale() const { return state_ == LinkState::Stale; }
  // Steady time of the last growth (meaningful while collecting).
  std::chrono::steady_clock::time_point LastGrowth() const { return lastGrowth_; }
  // How long the link had been stale when it last resumed (0 before).
  std::chrono::milliseconds LastOutage() const { return lastOutage_; }

 private:
  std::chrono::steady_clock::time_point Now() const;
  std::chrono::system_clock::time_point WallNow() const;
  LinkTransition Grew();

  LinkClock clock_;
  LinkWallClock wallClock_;
  std::chrono::milliseconds staleAfter_ = kDefaultStaleAfter;
  LinkState state_ = LinkState::Off;
  std::chrono::steady_clock::time_point lastGrowth_{};
  std::chrono::system_clock::time_point lastPacket_{};
  std::chrono::milliseconds lastOutage_{0};
};

// A duration as the status bar says it: "0 s", "42 s", "3 min 05 s",
// "2 h 07 min" (whole seconds, rounded down).
std::string AgeText(std::chrono::milliseconds age);
// A time of day in local time, "HH:MM:SS".
std::string TimeOfDayText(std::chrono::system_clock::time_point t);
// A moment for machines: UTC, ISO 8601, whole seconds ("2026-12-19T00:43:01Z").
std::string UtcTimestampText(std::chrono::system_clock::time_point t);

// The status bar's link field: "" when off, "last packet 3 s ago" while
// live, "STALE: last packet 40 s ago" when stale.
std::string LinkStatusText(const LinkStatus& status);
// The notice line while stale: "No lander packet since 12:34:56 (40 s):
// the link is STALE."; "" otherwise.
std::string LinkNoticeText(const LinkStatus& status);

}  // namespace taviron
