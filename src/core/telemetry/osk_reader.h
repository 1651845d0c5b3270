#pragma once

// The reader of OSK text files: a header record of 136 values, then one
// record of 136 values per lander packet, each holding one instrument
// packet whose words from packet byte 16 on are the record's values
// Int(f / 2) + 9.  OSK files are not polled.

#include <memory>

#include "core/telemetry/telemetry_format.h"
#include "core/telemetry/telemetry_reader.h"

namespace taviron {

std::unique_ptr<TelemetryReader> MakeOskReader(const TelemetryFormat& format);

}  // namespace taviron
