#pragma once

// The reader of the binary formats: lander packets of a fixed record size
// (the descriptor's), instrument packets back to back from byte 23, words
// read with Get_Word in the byte order Byte Reverse sets.

#include <memory>

#include "core/telemetry/telemetry_format.h"
#include "core/telemetry/telemetry_reader.h"

namespace taviron {

std::unique_ptr<TelemetryReader> MakeBinaryReader(const TelemetryFormat& format);

}  // namespace taviron
