#include "core/viewers/summary_rows.h"

#include <charconv>

namespace taviron {

namespace {

// Appends `v` left-aligned in `width` characters.
void Left(std::string& out, std::int64_t v, size_t width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  const size_t n = static_cast<size_t>(end - buf);
  out.append(buf, n);
  // Pads but never cuts: in width 8, 12 gets six spaces, while a nine-digit number pushes the rest
  // of the row right.
  if (n < width) out.append(width - n, ' ');
}

// Appends `v` right-aligned in `width` characters.
void Right(std::string& out, std::int64_t v, size_t width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  const size_t n = static_cast<size_t>(end - buf);
  if (n < width) out.append(width - n, ' ');
  out.append(buf, n);
}

// Appends the lander time right-aligned in `width` characters (widened for
// the d hh:mm:ss form).
void Time(std::string& out, std::int64_t t, size_t width, LanderTimeFormat format) {
  if (format == LanderTimeFormat::Seconds) {
    Right(out, t, width);
    return;
  }
  const std::string text = FormatLanderTime(t, format);
  const size_t w = width + static_cast<size_t>(SummaryTimeColumnExtra(format));
  if (text.size() < w) out.append(w - text.size(), ' ');
  out.append(text);
}

}  // namespace

int SummaryTimeColumnExtra(LanderTimeFormat format) {
  return format == LanderTimeFormat::DayClock ? 3 : 0;
}

std::string HousekeepingRow(const PacketEntry& e, std::int64_t k, LanderTimeFormat format) {
  std::string r;
  r.reserve(48);
  Left(r, k, 8);
  r.append(e.KindLabel());
  Right(r, e.SequenceCount, 10);
  Time(r, e.LanderTime, 11, format);
  Right(r, e.LanderPacketNumber, 9);
  return r;
}

std::string ScienceRow(const PacketEntry& e, std::int64_t k, LanderTimeFormat format) {
  std::string r;
  r.reserve(64);
  Left(r, k, 8);
  r.append(e.KindLabel());
  Right(r, e.SequenceCount, 9);
  Time(r, e.LanderTime, 11, format);
  Right(r, e.LanderPacketNumber, 9);
  if (e.Kind == PacketKind::IsotopeSpectrum) {
    if (e.SequenceFlags & 2) r.append("   Start");
    if (e.SequenceFlags & 1) r.append("   End");
  }
  return r;
}

std::string InformationRow(const PacketEntry& e, std::int64_t k, LanderTimeFormat format) {
  std::string r;
  r.reserve(60);
  if (e.Kind == PacketKind::Empty || e.Kind == PacketKind::Unknown) {
    Left(r, k, 12);
    r.append(e.KindLabel());
    Right(r, e.LanderPacketNumber, 38 + static_cast<size_t>(SummaryTimeColumnExtra(format)));
    return r;
  }
  Left(r, k, 8);
  r.append(e.KindLabel());
  Right(r, e.SequenceCount, 8);
  Time(r, e.LanderTime, 9, format);
  Right(r, e.LanderPacketNumber, 9);
  return r;
}

std::string SummaryRow(ListId list, const PacketEntry& e, std::int64_t k, LanderTimeFormat format) {
  switch (list) {
    case ListId::Housekeeping:
      return HousekeepingRow(e, k, format);
    case ListId::Science:
      return ScienceRow(e, k, format);
    case ListId::Information:
      return InformationRow(e, k, format);
  }
  return {};
}

}  // namespace taviron
