#pragma once

// The listings of memory dump and memory checksum packets: grids of
// hexadecimal words drawn into the decoded-text area of the information
// window, in twips from its top-left corner.  A listing stops at the last
// whole block or report inside the packet's words.

#include "core/display/display_list.h"
#include "core/information/information_words.h"

namespace taviron {

// Grid of a memory dump: eight columns 700 twips apart, rows 200 apart from
// y = 600.  Per block: the two leading words in red, the length word L in
// black, the L data words in blue; a block continues on the row where the
// previous one ended.
inline constexpr double kDumpStartY = 600;
inline constexpr double kDumpColumnWidth = 700;
inline constexpr double kDumpLastColumnX = 4900;
inline constexpr double kListingRowHeight = 200;

DisplayList Display_Memory_Data(const InformationWords& words);

// One black row per checksum report i at y = 200 * i: its number, address,
// word count and checksum.
DisplayList Display_Memory_Checksum(const InformationWords& words);

}  // namespace taviron
