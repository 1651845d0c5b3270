#pragma once

// Row texts of the summary window's three lists.  The window, the batch
// summary and any other listing use these, so every list reads the same.

#include <cstdint>
#include <string>

#include "core/telemetry/packet_store.h"

namespace taviron {

// k: the entry's number in its list (1-based).
std::string HousekeepingRow(const PacketEntry& e, std::int64_t k);
std::string ScienceRow(const PacketEntry& e, std::int64_t k);
std::string InformationRow(const PacketEntry& e, std::int64_t k);
std::string SummaryRow(ListId list, const PacketEntry& e, std::int64_t k);

}  // namespace taviron
