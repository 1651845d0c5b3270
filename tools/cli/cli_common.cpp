/*
 * Strips the shared load options out of a command's argument list, leaving the other arguments in
 * their order; an empty return means success, any other text is the error to print.
 */
#include "cli/cli_commands.h"

namespace taviron {

std::string ParseCommonOptions(CliArgs& args, CommonOptions& o) {
  CliArgs rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--format" || a == "--base-dir") {
      if (i + 1 >= args.size()) return a + " needs a value";
      if (a == "--format") {
        o.format = args[++i];
      } else {
        o.baseDir = args[++i];
        o.hasBaseDir = true;
      }
    } else if (a == "--no-byte-reverse") {
      o.byteReverse = false;
    } else {
      rest.push_back(a);
    }
  }
  // A missing --format is reported only after args has been rewritten.
  args = std::move(rest);
  if (o.format.empty()) return "--format is required (CSS, QM, GRM, FM or OSK)";
  return "";
}

}  // namespace taviron
