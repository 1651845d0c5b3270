/*
 * Converts the two test modes to and from their TestMode texts and supplies the packet constants
 * that differ between them; the mode functions treat any value other than CruisePhase as EAFT.
 */
#include "core/shorttest/test_mode.h"

#include "core/display/plain_text.h"

namespace taviron {

std::optional<ShortTestMode> ParseTestMode(std::string_view testMode) {
  if (SameKeyword(testMode, "Cruise Phase")) return ShortTestMode::CruisePhase;
  if (SameKeyword(testMode, "EAFT")) return ShortTestMode::Eaft;
  return std::nullopt;
}

std::string_view TestModeName(ShortTestMode mode) {
  return mode == ShortTestMode::CruisePhase ? "Cruise Phase" : "EAFT";
}

int FirstChannelWord(ShortTestMode mode) { return mode == ShortTestMode::CruisePhase ? 23 : 24; }

int FinalReadingOffset(ShortTestMode mode) {
  return mode == ShortTestMode::CruisePhase ? 218 : 206;
}

}  // namespace taviron
