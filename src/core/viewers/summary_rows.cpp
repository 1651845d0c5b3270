/*
 * Builds the text rows of the three lists by appending fixed-width fields to one string: entry
 * number, kind label, sequence count, lander time and lander packet number. SummaryRow picks the
 * row builder by list, and the builders share Left and Right for padding. The label goes in
 * unpadded, so the columns line up only if labels have equal length.
 */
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

}  // namespace

std::string HousekeepingRow(const PacketEntry& e, std::int64_t k) {
  std::string r;
  r.reserve(48);
  Left(r, k, 8);
  r.append(e.KindLabel());
  Right(r, e.SequenceCount, 10);
  Right(r, e.LanderTime, 11);
  Right(r, e.LanderPacketNumber, 9);
  return r;
}

std::string ScienceRow(const PacketEntry& e, std::int64_t k) {
  std::string r;
  r.reserve(64);
  Left(r, k, 8);
  r.append(e.KindLabel());
  Right(r, e.SequenceCount, 9);
  Right(r, e.LanderTime, 11);
  Right(r, e.LanderPacketNumber, 9);
  if (e.Kind == PacketKind::IsotopeSpectrum) {
    // The two bits are tested separately, so flags of 3 append both words, Start first.
    if (e.SequenceFlags & 2) r.append("   Start");
    if (e.SequenceFlags & 1) r.append("   End");
  }
  return r;
}

std::string InformationRow(const PacketEntry& e, std::int64_t k) {
  std::string r;
  r.reserve(60);
  // These kinds show no sequence count or lander time; the wider fields span the gap.
  if (e.Kind == PacketKind::Empty || e.Kind == PacketKind::Unknown) {
    Left(r, k, 12);
    r.append(e.KindLabel());
    Right(r, e.LanderPacketNumber, 38);
    return r;
  }
  Left(r, k, 8);
  r.append(e.KindLabel());
  Right(r, e.SequenceCount, 8);
  Right(r, e.LanderTime, 9);
  Right(r, e.LanderPacketNumber, 9);
  return r;
}

std::string SummaryRow(ListId list, const PacketEntry& e, std::int64_t k) {
  switch (list) {
    case ListId::Housekeeping:
      return HousekeepingRow(e, k);
    case ListId::Science:
      return ScienceRow(e, k);
    case ListId::Information:
      return InformationRow(e, k);
  }
  return {};
}

}  // namespace taviron
