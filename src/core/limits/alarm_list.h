#pragma once

// The alarms of a run: every transition of a sensor into a red state that
// the limits monitor reports raises one alarm.  An alarm stays listed until
// someone acknowledges it, also when the sensor has come back to green
// meanwhile (the list keeps each alarm's sensor state as it now is).  The
// main window shows the list (a banner and a count in the status bar) and
// the Limits window acknowledges alarms; neither keeps a state of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "core/display/lander_time.h"
#include "core/limits/limit_monitor.h"

namespace taviron {

struct ChangeRecord;

struct Alarm {
  std::uint64_t id = 0;  // 1, 2, ... in the order raised
  // Which recording of the run raised it (each load or switch-on starts
  // another).
  std::uint64_t recording = 0;
  LimitTransition transition;
  // The sensor's reported state as the monitor now has it.
  LimitState now = LimitState::GREEN;
  bool acknowledged = false;
};

class AlarmList {
 public:
  // Takes the transitions the monitor added with `change` (every one of a
  // new generation).  A transition into red raises an alarm unless the same
  // transition (sensor, entry, state) already raised one in this recording,
  // so evaluating a recording again after a calibration or a change of the
  // limits raises nothing twice.  A change that brings another recording
  // (a load, collection switched on, a restarted log) forgets the acknowledged alarms; the
  // unacknowledged ones stay for someone to see.  Returns the alarms raised.
  std::vector<Alarm> Apply(const LimitMonitor& monitor, const ChangeRecord& change);

  // False when there is no unacknowledged alarm of that id.
  bool Acknowledge(std::uint64_t id);
  // The number of alarms acknowledged.
  int AcknowledgeAll();

  // The listed alarms (not yet acknowledged), oldest first.
  std::vector<const Alarm*> Unacknowledged() const;
  int UnacknowledgedCount() const;
  // The newest unacknowledged alarm; nullptr when there is none.
  const Alarm* Newest() const;
  const std::vector<Alarm>& All() const { return alarms_; }

 private:
  std::vector<Alarm> alarms_;
  std::uint64_t nextId_ = 1;
  std::uint64_t recording_ = 0;
};

// A value with the decimals of the housekeeping page and the sensor's units:
// "1171.88 mA", "252.0 °C" (UTF-8).
std::string LimitValueText(int sensor, double value);

// "RED: 28V supply current 1171.88 mA at lander time 40852".
std::string AlarmText(const Alarm& alarm, LanderTimeFormat format = LanderTimeFormat::Seconds);

}  // namespace taviron
