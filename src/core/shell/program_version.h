#pragma once

// The program's name and version (the project version of the build), as
// documents the workstation writes quote them.

#include <string>

namespace taviron {

// "1.0"
std::string ProgramVersion();
// "Taviron EGSE 1.0"
std::string ProgramTitle();

}  // namespace taviron
