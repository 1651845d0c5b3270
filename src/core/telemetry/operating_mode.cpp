/*
 * Turns an operating mode number into fixed text with a single switch, without keeping state; the
 * spelling argument changes the result for codes 12 and 15 only.
 */
#include "core/telemetry/operating_mode.h"

namespace taviron {

// Every view returned points at a string literal, so it outlives the call and needs no copy.
std::string_view OperatingModeName(int code, ModeSpelling spelling) {
  const bool spaced = spelling == ModeSpelling::Telecommand;
  switch (code) {
    case 0:
      return "Standby";
    case 1:
      return "Ground Test";
    case 2:
      return "Post Launch";
    case 3:
      return "Cruise Phase";
    case 4:
      return "Instrument Checkout";
    case 5:
      return "HTO Conditioning";
    case 6:
      return "MTO Conditioning";
    case 7:
      return "CASE Conditioning";
    case 8:
      return "Survival Evaluation";
    case 9:
      return "Helium Tank Rupture";
    case 10:
      return "Dynamic Pre-operations";
    case 11:
      return "Calibration";
    case 12:
      return spaced ? "Ice Core Analysis (HTO)" : "Ice Core Analysis(HTO)";
    case 13:
      return "Atmosphere Analysis";
    case 14:
      return "Silicate Analysis";
    case 15:
      return spaced ? "Ice Core Analysis (MTO)" : "Ice Core Analysis(MTO)";
    case 16:
      return "Additional Science";
    case 255:
      return "Safe";
    // Codes 17 to 254, negative ones and those above 255 land here.
    default:
      return "";
  }
}

}  // namespace taviron
