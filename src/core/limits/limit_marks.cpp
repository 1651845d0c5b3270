#include "core/limits/limit_marks.h"

#include "core/display/number_format.h"
#include "core/limits/alarm_list.h"

namespace taviron {

namespace {

constexpr Rgb kAmber{255, 204, 0};
constexpr Rgb kAlarmRed{190, 0, 0};

}  // namespace

LimitMark SeverityMark(int severity, Rgb plain) {
  switch (severity) {
    case 1:
      return {kBlack, kAmber, ""};
    case 2:
      return {kWhite, kAlarmRed, ""};
    // Any other severity, 0 included, keeps the caller's colour and gets no background.
    default:
      return {plain, std::nullopt, ""};
  }
}

LimitMark LimitStateMark(LimitState state, Rgb plain) {
  LimitMark mark = SeverityMark(Severity(state), plain);
  if (state != LimitState::GREEN) mark.word = LimitStateWord(state);
  return mark;
}

std::string LimitChangeText(LimitState from, LimitState to) {
  return std::string(LimitStateName(from)) + " \xE2\x86\x92 " + std::string(LimitStateName(to));
}

std::array<std::string, 5> TransitionCells(const LimitTransition& t, LanderTimeFormat format) {
  return {Dec(t.entry), FormatLanderTime(t.landerTime, format), Dec(t.sensor) + "  " + t.label,
          LimitValueText(t.sensor, t.value), LimitChangeText(t.previous, t.state)};
}

// Entries count from 1, so lastEntry = 0 means no sample yet and the value cell shows "-".
std::array<std::string, 6> SensorStateCells(const SensorLimitStatus& s) {
  return {Dec(s.sensor),
          s.label,
          std::string(LimitStateName(s.current)),
          s.lastEntry > 0 ? LimitValueText(s.sensor, s.lastValue) : std::string("-"),
          std::string(LimitStateName(s.worst)),
          Dec(s.outOfLimits) + " of " + Dec(s.samples)};
}

}  // namespace taviron
