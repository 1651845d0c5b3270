#pragma once

// The program's name and version (the project version of the build), as
// documents the workstation writes quote them, and the --version text of
// the three programs.

#include <string>
#include <string_view>

namespace taviron {

// "1.0"
std::string ProgramVersion();
// "Taviron EGSE 1.0"
std::string ProgramTitle();

// The `git describe` of the sources the program was built from, written at
// build time ("c5fcf51-dirty", "v1.0-3-g1a2b3c4"); the project version when
// the sources were not in git.  Defined by the taviron_build_describe
// library, which only the programs link, so that a new commit relinks three
// programs and not every test.
std::string BuildDescribe();

// What `PROGRAM --version` prints:
//   taviron-cli (Taviron EGSE) 1.0
//   source: c5fcf51-dirty
std::string VersionText(std::string_view program, std::string_view describe);

}  // namespace taviron
