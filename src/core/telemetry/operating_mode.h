#pragma once

// Names of the instrument's operating modes, one table for the housekeeping
// page and the decoding of mode-change telecommands.  The two spell the Ice
// Core Analysis modes differently: the housekeeping page writes
// "Ice Core Analysis(HTO)", the decoded telecommand "Ice Core Analysis (HTO)".

#include <string_view>

namespace taviron {

enum class ModeSpelling : unsigned char { Housekeeping, Telecommand };

// The name of operating mode `code`; "" for a code without a name.
std::string_view OperatingModeName(int code, ModeSpelling spelling);

}  // namespace taviron
