#pragma once

// The fixed-pitch font of the overview lists, so that space-padded columns
// line up.

#include <QFont>

namespace taviron {

// The system's fixed font; where the platform offers none that is truly
// fixed-pitch, a monospace family.
QFont FixedPitchFont();

}  // namespace taviron
