#pragma once

// Spectrum fixtures: science lists written as telemetry files with the
// simulator and loaded as the workstation loads them, and stores made
// directly from a string of packet kinds.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/telemetry/packet_store.h"
#include "simulator/telemetry_builder.h"

namespace taviron::spectra_fixture {

// A science list from kinds: 'S' isotope start sub-packet (flags 2),
// 'E' isotope start and end (flags 3), 'c' isotope continuation (flags 0),
// 'e' isotope end (flags 1), 'G' GC spectrum, 'a' auxiliary data,
// 'u' unknown science packet.  CompleteSpectraCount is `complete`, or the
// number of start sub-packets when negative.
PacketStore StoreOfKinds(const std::string& kinds, std::int64_t complete = -1);

// Bin words 0x0010 * (base + j), so bin j of the sub-packet counts base + j.
std::vector<std::uint16_t> RampWords(int count, int base);

// Puts every packet in a lander packet of its own (282 bytes, CSS).
sim::LanderFile OnePacketPerRecord(const std::vector<sim::PacketBuilder>& packets);

// Writes the file and loads it as CSS.
PacketStore WriteAndLoad(const sim::LanderFile& file, const std::string& path,
                         bool byteReverse = false);

}  // namespace taviron::spectra_fixture
