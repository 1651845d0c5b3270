#include "core/shell/link_watch.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace taviron {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

LinkWatch::LinkWatch(LinkClock clock, LinkWallClock wallClock)
    : clock_(std::move(clock)), wallClock_(std::move(wallClock)) {}

std::chrono::steady_clock::time_point LinkWatch::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::chrono::system_clock::time_point LinkWatch::WallNow() const {
  return wallClock_ ? wallClock_() : std::chrono::system_clock::now();
}

void LinkWatch::SetStaleAfter(milliseconds staleAfter) {
  // A setting of 50 ms becomes 100 ms. Raising the limit does not revive a link that is already
  // stale; only growth or a new start does.
  staleAfter_ = std::clamp(staleAfter, kMinStaleAfter, kMaxStaleAfter);
}

LinkTransition LinkWatch::Grew() {
  const auto now = Now();
  LinkTransition t = LinkTransition::None;
  if (state_ == LinkState::Stale) {
    // Must run before lastGrowth_ is overwritten. The outage counts from the last growth, not from
    // the moment it was noticed: growth at 0 s, stale at 10 s and growth at 40 s give 40 s.
    lastOutage_ = duration_cast<milliseconds>(now - lastGrowth_);
    t = LinkTransition::Resumed;
  }
  state_ = LinkState::Live;
  lastGrowth_ = now;
  lastPacket_ = WallNow();
  return t;
}

LinkTransition LinkWatch::Observe(const ChangeRecord& change) {
  switch (change.kind) {
    case ChangeKind::RealTimeStarted:
      // The log as loaded counts as received now; a stale link before a
      // new start is not "resumed" but started afresh.
      state_ = LinkState::Off;
      Grew();
      return LinkTransition::None;
    case ChangeKind::Polled:
      // A Polled record counts as growth without a look at its packets, whereas LogRestarted below
      // is checked for them.
      if (state_ == LinkState::Off) return LinkTransition::None;
      return Grew();
    case ChangeKind::LogRestarted:
      if (state_ == LinkState::Off || change.landerPackets.Empty()) return LinkTransition::None;
      return Grew();
    case ChangeKind::RealTimeStopped:
    case ChangeKind::FileLoaded:
      state_ = LinkState::Off;
      return LinkTransition::None;
    default:
      return LinkTransition::None;
  }
}

LinkTransition LinkWatch::Check() {
  // Leaving Live makes the transition come once per outage; later ticks return None until the log
  // grows.
  if (state_ != LinkState::Live) return LinkTransition::None;
  // An age equal to the limit is stale: with 10000 ms, 9999 still passes.
  if (Now() - lastGrowth_ < staleAfter_) return LinkTransition::None;
  state_ = LinkState::Stale;
  return LinkTransition::WentStale;
}

LinkStatus LinkWatch::Status() const {
  LinkStatus s;
  s.state = state_;
  s.staleAfter = staleAfter_;
  if (state_ != LinkState::Off) {
    s.age = std::max(milliseconds{0}, duration_cast<milliseconds>(Now() - lastGrowth_));
    s.lastPacket = lastPacket_;
  }
  return s;
}

std::string AgeText(milliseconds age) {
  // 185999 ms gives 185 s, shown as "3 min 05 s"; 7620 s gives "2 h 07 min". From one hour on the
  // seconds are left out.
  const long long total = std::max<long long>(0, age.count() / 1000);
  char buf[48];
  if (total < 60) {
    std::snprintf(buf, sizeof buf, "%lld s", total);
  } else if (total < 3600) {
    std::snprintf(buf, sizeof buf, "%lld min %02lld s", total / 60, total % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", total / 3600, total % 3600 / 60);
  }
  return buf;
}

std::string TimeOfDayText(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

std::string UtcTimestampText(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as 2026-12.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return buf;
}

std::string LinkStatusText(const LinkStatus& status) {
  switch (status.state) {
    case LinkState::Off:
      return "";
    case LinkState::Live:
      return "last packet " + AgeText(status.age) + " ago";
    case LinkState::Stale:
      return "STALE: last packet " + AgeText(status.age) + " ago";
  }
  return "";
}

std::string LinkNoticeText(const LinkStatus& status) {
  if (status.state != LinkState::Stale) return "";
  // The time of day is from the wall clock and the age from the steady one, so they can disagree
  // after the system time is set.
  return "No lander packet since " + TimeOfDayText(status.lastPacket) + " (" + AgeText(status.age) +
         "): the link is STALE.";
}

}  // namespace taviron
