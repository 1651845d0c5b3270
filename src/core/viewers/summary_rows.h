#pragma once

// Row texts of the summary window's three lists.  The window, the batch
// summary and any other listing use these, so every list reads the same.

#include <cstdint>
#include <string>

#include "core/display/lander_time.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// Characters the lander time column (and every column after it) moves
// right by when lander times are written as d hh:mm:ss ("212 22:35:10"
// takes twelve).
int SummaryTimeColumnExtra(LanderTimeFormat format);

// k: the entry's number in its list (1-based).  Lander times in seconds
// unless `format` says otherwise.
std::string HousekeepingRow(const PacketEntry& e, std::int64_t k,
                            LanderTimeFormat format = LanderTimeFormat::Seconds);
std::string ScienceRow(const PacketEntry& e, std::int64_t k,
                       LanderTimeFormat format = LanderTimeFormat::Seconds);
std::string InformationRow(const PacketEntry& e, std::int64_t k,
                           LanderTimeFormat format = LanderTimeFormat::Seconds);
std::string SummaryRow(ListId list, const PacketEntry& e, std::int64_t k,
                       LanderTimeFormat format = LanderTimeFormat::Seconds);

}  // namespace taviron
