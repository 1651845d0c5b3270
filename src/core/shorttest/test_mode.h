#pragma once

// The two short test modes chosen in the Test menu.  The mode selects the
// range file, the channel word that marks a test's first packet and the
// evaluation rules.

#include <optional>
#include <string_view>

namespace taviron {

enum class ShortTestMode { CruisePhase, Eaft };

// "Cruise Phase" or "EAFT" (exact texts of TestMode); nullopt otherwise.
std::optional<ShortTestMode> ParseTestMode(std::string_view testMode);
// The TestMode text of a mode: "Cruise Phase" or "EAFT".
std::string_view TestModeName(ShortTestMode mode);

// Channel word of reading 1 in a test's first packet: 23 or 24.
int FirstChannelWord(ShortTestMode mode);
// Offset K of the readings taken in the last packet: 218 or 206.
int FinalReadingOffset(ShortTestMode mode);

}  // namespace taviron
