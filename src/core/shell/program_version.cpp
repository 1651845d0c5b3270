/*
 * Builds the version texts from the TAVIRON_VERSION macro, without which compilation stops; the
 * source description comes in as an argument, so nothing here depends on BuildDescribe and its
 * library.
 */
#include "core/shell/program_version.h"

#ifndef TAVIRON_VERSION
#error "TAVIRON_VERSION is set by the build"
#endif

namespace taviron {

std::string ProgramVersion() { return TAVIRON_VERSION; }

std::string ProgramTitle() { return "Taviron EGSE " + ProgramVersion(); }

std::string VersionText(std::string_view program, std::string_view describe) {
  std::string text(program);
  text += " (Taviron EGSE) " + ProgramVersion() + "\nsource: ";
  if (describe.empty()) {
    text += ProgramVersion();
  } else {
    text += describe;
  }
  text += "\n";
  return text;
}

}  // namespace taviron
