#include "core/limits/alarm_list.h"

#include <algorithm>

#include "core/calibration/conversion.h"
#include "core/display/number_format.h"
#include "core/shell/session.h"
#include "core/viewers/housekeeping_display.h"

namespace taviron {

namespace {

bool SameTransition(const LimitTransition& a, const LimitTransition& b) {
  return a.sensor == b.sensor && a.entry == b.entry && a.state == b.state;
}

}  // namespace

std::vector<Alarm> AlarmList::Apply(const LimitMonitor& monitor, const ChangeRecord& change) {
  std::vector<Alarm> raised;
  if (change.kind == ChangeKind::FileLoaded || change.kind == ChangeKind::RealTimeStarted ||
      change.kind == ChangeKind::LogRestarted) {
    std::erase_if(alarms_, [](const Alarm& a) { return a.acknowledged; });
    // Entry numbers can repeat in another recording; the new number keeps its transitions from
    // matching alarms of the one before.
    ++recording_;
  }
  for (const LimitTransition& t : monitor.LastAdded()) {
    if (!IsRed(t.state)) continue;
    const bool known = std::any_of(alarms_.begin(), alarms_.end(), [&](const Alarm& a) {
      return a.recording == recording_ && SameTransition(a.transition, t);
    });
    if (known) continue;
    Alarm alarm;
    alarm.id = nextId_++;
    alarm.recording = recording_;
    alarm.transition = t;
    alarms_.push_back(alarm);
    raised.push_back(alarm);
  }
  for (Alarm& a : alarms_) {
    if (a.recording != recording_) continue;  // the sensor of another recording
    const SensorLimitStatus* status = monitor.Status(a.transition.sensor);
    // No status means the monitor holds no limits for the sensor, which then counts as GREEN.
    a.now = status ? status->current : LimitState::GREEN;
  }
  // The copies in raised were made before the states above were refreshed, so they take theirs
  // over by id.
  for (Alarm& r : raised) {
    for (const Alarm& a : alarms_) {
      if (a.id == r.id) r.now = a.now;
    }
  }
  return raised;
}

bool AlarmList::Acknowledge(std::uint64_t id) {
  for (Alarm& a : alarms_) {
    if (a.id == id && !a.acknowledged) {
      a.acknowledged = true;
      return true;
    }
  }
  return false;
}

int AlarmList::AcknowledgeAll() {
  int n = 0;
  for (Alarm& a : alarms_) {
    if (!a.acknowledged) {
      a.acknowledged = true;
      ++n;
    }
  }
  return n;
}

// The pointers lead into alarms_, so the next Apply can invalidate them.
std::vector<const Alarm*> AlarmList::Unacknowledged() const {
  std::vector<const Alarm*> out;
  for (const Alarm& a : alarms_) {
    if (!a.acknowledged) out.push_back(&a);
  }
  return out;
}

int AlarmList::UnacknowledgedCount() const {
  return static_cast<int>(std::count_if(alarms_.begin(), alarms_.end(),
                                        [](const Alarm& a) { return !a.acknowledged; }));
}

const Alarm* AlarmList::Newest() const {
  for (auto it = alarms_.rbegin(); it != alarms_.rend(); ++it) {
    if (!it->acknowledged) return &*it;
  }
  return nullptr;
}

std::string LimitValueText(int sensor, double value) {
  const std::string units = SensorUnits(sensor);
  std::string text = FormatFixed(value, HousekeepingDecimals(sensor));
  if (units == kUnitsCelsius) {
    // The literal is split because a hexadecimal escape takes in every hex digit that follows: the
    // C would become part of the escape.
    text +=
        " \xC2\xB0"
        "C";
  } else if (!units.empty()) {
    text += " " + units;
  }
  return text;
}

std::string AlarmText(const Alarm& alarm, LanderTimeFormat format) {
  const LimitTransition& t = alarm.transition;
  return "RED: " + t.label + " " + LimitValueText(t.sensor, t.value) + " at lander time " +
         FormatLanderTime(t.landerTime, format);
}

}  // namespace taviron
