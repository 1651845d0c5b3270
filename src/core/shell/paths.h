#pragma once

// Paths in the configuration are written Windows-style ("C:\Egse",
// "\EGSE_info\Sensors.txt").  They are converted to this platform's form,
// and a component that does not exist with its exact name is matched
// case-insensitively ("EGSE_info" and "EGSE_Info" both occur).

#include <string>
#include <string_view>

namespace taviron {

// Backslashes become slashes; a drive letter ("C:") is dropped so that
// "C:\Egse" becomes "/Egse".  Relative paths stay relative.
std::string ToPlatformPath(std::string_view windowsPath);

// Resolves each component of a platform path: where the exact name is
// missing, a case-insensitive match in the same folder is used.  Components
// that match nothing are kept as written.
std::string ResolveCaseInsensitive(const std::string& path);

// BaseDirectory joined with a relative path that begins with a backslash,
// converted and resolved.
std::string JoinConfigPath(std::string_view baseDirectory, std::string_view relative);

}  // namespace taviron
