#pragma once

// Plain-language decoding of information packets: telecommand acceptance
// reports, progress and warning events, memory dumps and memory checksum
// reports become at most five coloured lines of text, and dumps and
// checksum reports also get their listings.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/calibration/conversion.h"
#include "core/display/display_list.h"
#include "core/information/information_words.h"

namespace taviron {

inline constexpr int kDecodedLineCount = 5;
// Height of one decoded line in the decoded-text area, in twips.
inline constexpr double kDecodedLineHeight = 200;

struct DecodedLine {
  std::string text;
  Rgb color = kBlack;
  bool operator==(const DecodedLine&) const = default;
};

struct InformationDecoding {
  // lines[0] is line 1.
  std::array<DecodedLine, kDecodedLineCount> lines;
  // Memory dump or checksum listing (empty for other kinds).
  DisplayList listing;

  const DecodedLine& Line(int n) const { return lines[static_cast<size_t>(n - 1)]; }
};

// Event identifiers (W9) of the instrument's own limit events, reported
// as warning (anomalous) events.
inline constexpr std::uint16_t kSafeLimitViolation = 55007;
inline constexpr std::uint16_t kOperatingLimitExcursion = 55008;
inline constexpr std::uint16_t kOperatingLimitReturn = 55009;
// Whether a packet of `kind` whose event identifier (W9) is `eventId` is
// one of those limit events.
bool IsInstrumentLimitEvent(PacketKind kind, std::uint16_t eventId);

// Decodes a packet of kind `kind` from its words.  Kinds without a rule
// give five empty black lines.
InformationDecoding Translate_Information(PacketKind kind, const InformationWords& words,
                                          const ConversionTables& tables);

// Label of the last sensor whose channel identifier is `channel`;
// "Unknown sensor" when there is none.
std::string Get_Sensor_Name(const SensorTable& sensors, std::uint16_t channel);

// A raw limit reading of a sensor channel as "value units": the reading as
// an ADC word, converted by the sensor's rule and written "0.000" then one
// space and the units ("0.000 " for a channel not in the table).
std::string get_line_result(const ConversionTables& tables, std::uint16_t channel,
                            std::uint16_t reading);

// What the decoded-text area shows: the listing, then the five lines from
// the top-left corner, one line height apart.
DisplayList DecodedTextDisplay(const InformationDecoding& decoding);

}  // namespace taviron
