#pragma once

// Helpers of the taviron-cli export command (RunExportCommand is declared in
// shell/cli_commands.h).

#include <optional>
#include <string>
#include <vector>

namespace taviron {

// The housekeeping check boxes of a --sensors list such as "1-5,22,28": the
// sensor numbers in the order given; nullopt when an item is not a number or
// range within 1..36.
std::optional<std::vector<int>> ParseSensorList(const std::string& text);

// The decimal separator of the C library's current locale (set from the
// environment by taviron-cli's main with setlocale(LC_ALL, "")).
char CLocaleDecimalSeparator();

}  // namespace taviron
