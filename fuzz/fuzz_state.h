#pragma once

// A workstation state with the sample configuration, for fuzz targets that
// decode packets with the sensor tables.

#include "core/shell/egse_state.h"

namespace taviron::fuzz {

// The state after start-up with the shipped sample configuration (built
// once per process).
EgseState& SampleState();

}  // namespace taviron::fuzz
