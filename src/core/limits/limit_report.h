#pragma once

// The limit transitions and the per-sensor summary as text lines, for
// `taviron-cli limits` and `taviron-cli watch` (one wording for both).
//
// Tab-separated text: a header line, then one line per transition:
//   entry  lander_time  sensor  label  value  state  previous
// and for the summary:
//   sensor  label  worst  samples  out_of_limits  current
// Values are written as the analysis export writes them.
//
// JSON Lines: one object per line.  A transition has exactly the keys
//   {"entry":..,"lander_time":..,"sensor":..,"label":"..","value":..,
//    "state":"RED_HIGH","previous":"GREEN"}
// (a value that is not a finite number is null); a summary line is
//   {"type":"summary","sensor":..,"label":"..","worst":"..","samples":..,
//    "out_of_limits":..,"current":".."}

#include <string>
#include <string_view>

#include "core/limits/limit_monitor.h"

namespace taviron {

// A JSON string literal of `text` (quotes, backslash and control bytes
// escaped; bytes that are not UTF-8 written as U+FFFD).
std::string JsonString(std::string_view text);
// A JSON number of x (shortest exact form), or null when x is not finite.
std::string JsonNumber(double x);

std::string TransitionTextHeader();  // no line end
std::string TransitionText(const LimitTransition& t);
std::string TransitionJson(const LimitTransition& t);

std::string SummaryTextHeader();
std::string SummaryText(const SensorLimitStatus& s);
std::string SummaryJson(const SensorLimitStatus& s);

}  // namespace taviron
