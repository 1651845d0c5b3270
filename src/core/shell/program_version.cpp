#include "core/shell/program_version.h"

#ifndef TAVIRON_VERSION
#error "TAVIRON_VERSION is set by the build"
#endif

namespace taviron {

std::string ProgramVersion() { return TAVIRON_VERSION; }

std::string ProgramTitle() { return "Taviron EGSE " + ProgramVersion(); }

}  // namespace taviron
