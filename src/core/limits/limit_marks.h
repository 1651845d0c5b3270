#pragma once

// How the windows mark a limit state, and what the Limits window lists.
// Colour is never the only cue: every state other than GREEN carries a
// word ("high", "LOW") beside its colours.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/display/display_list.h"
#include "core/display/lander_time.h"
#include "core/limits/limit_monitor.h"

namespace taviron {

struct LimitMark {
  Rgb text = kBlack;
  std::optional<Rgb> background;  // none for GREEN
  std::string_view word;          // "" for GREEN
};

// GREEN: no mark; yellow states: black on amber; red states: white on red.
// `plain` is the colour of an unmarked text.
LimitMark LimitStateMark(LimitState state, Rgb plain = kBlack);
// The colours of a severity (0 none, 1 yellow, 2 red) for what is no sensor
// state (a warning event, a limit event); the word is left to the caller.
LimitMark SeverityMark(int severity, Rgb plain = kBlack);

// "GREEN → RED_HIGH" (UTF-8 arrow).
std::string LimitChangeText(LimitState from, LimitState to);

// The columns of the transitions list: entry, lander time, sensor,
// value, change.
inline constexpr std::array<std::string_view, 5> kTransitionColumns = {
    "Entry", "Lander time", "Sensor", "Value", "From \xE2\x86\x92 to"};
std::array<std::string, 5> TransitionCells(const LimitTransition& t,
                                           LanderTimeFormat format = LanderTimeFormat::Seconds);

// The columns of the sensor states: sensor, label, state, last value,
// worst state, samples out of limits.
inline constexpr std::array<std::string_view, 6> kSensorStateColumns = {
    "Sensor", "Label", "State", "Last value", "Worst", "Out of limits"};
std::array<std::string, 6> SensorStateCells(const SensorLimitStatus& s);

}  // namespace taviron
