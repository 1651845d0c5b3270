#pragma once

// A workstation state with the sample configuration, for fuzz targets that
// decode packets with the sensor tables.

#include "core/shell/session.h"

namespace taviron::fuzz {

// The state after start-up with the shipped sample configuration (built
// once per process).
Session& SampleState();

}  // namespace taviron::fuzz
