#pragma once

// Lander time as the windows write and read it: plain seconds ("18398110")
// or days and a clock ("212 22:35:10"), as View › Lander Time as
// d hh:mm:ss chooses.  Every window that shows a lander time writes it
// here, and every box that takes one reads it here, so both forms always
// read back as the time they show.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace taviron {

enum class LanderTimeFormat : std::uint8_t {
  Seconds,   // "18398110"
  DayClock,  // "212 22:35:10"
};

// A whole lander time in the format.  A negative time (no lander time:
// unknown and empty entries carry -1) is written in seconds in both forms.
std::string FormatLanderTime(std::int64_t seconds, LanderTimeFormat format);

// "38505", "38505 s", "10:41:45" or "2 10:41:45" (days, then hh:mm:ss);
// nullopt for anything else (negative, too large, minutes or seconds of 60
// or more).
std::optional<std::int64_t> ParseLanderTime(std::string_view text);

}  // namespace taviron
