#pragma once

// Helpers of the taviron-cli export command (RunExportCommand is declared in
// shell/cli_commands.h).

// ParseSensorList, which reads --sensors, is the core's
// (core/export/sensor_sets.h).
#include "core/export/sensor_sets.h"

namespace taviron {

// The decimal separator of the C library's current locale (set from the
// environment by taviron-cli's main with setlocale(LC_ALL, "")).
char CLocaleDecimalSeparator();

}  // namespace taviron
