#include "core/display/lander_time.h"

#include <charconv>
#include <cstdio>

#include "core/display/number_format.h"

namespace taviron {

namespace {

constexpr std::int64_t kDay = 86400;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<std::int64_t> Whole(std::string_view s) {
  if (s.empty() || s.size() > 12) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// hh:mm:ss
std::optional<std::int64_t> Clock(std::string_view s) {
  const size_t a = s.find(':');
  const size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
  if (b == std::string_view::npos || s.find(':', b + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto h = Whole(s.substr(0, a));
  const auto m = Whole(s.substr(a + 1, b - a - 1));
  const auto sec = Whole(s.substr(b + 1));
  if (!h || !m || !sec || *m >= 60 || *sec >= 60) return std::nullopt;
  return *h * 3600 + *m * 60 + *sec;
}

}  // namespace

std::string FormatLanderTime(std::int64_t seconds, LanderTimeFormat format) {
  if (format == LanderTimeFormat::Seconds || seconds < 0) return Dec(seconds);
  const std::int64_t days = seconds / kDay;
  const std::int64_t rest = seconds % kDay;
  char clock[16];
  std::snprintf(clock, sizeof clock, " %02d:%02d:%02d", static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return Dec(days) + clock;
}

std::optional<std::int64_t> ParseLanderTime(std::string_view text) {
  std::string_view s = Trim(text);
  if (s.size() > 2 && s.substr(s.size() - 2) == " s") s = Trim(s.substr(0, s.size() - 2));
  if (s.find(':') == std::string_view::npos) return Whole(s);
  const size_t space = s.find(' ');
  if (space == std::string_view::npos) return Clock(s);
  const auto days = Whole(s.substr(0, space));
  const auto clock = Clock(Trim(s.substr(space + 1)));
  if (!days || !clock) return std::nullopt;
  return *days * kDay + *clock;
}

}  // namespace taviron
