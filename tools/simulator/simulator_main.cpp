// taviron-sim: writes simulated Taviron telemetry (see simulator_cli.h).

#include <cstdio>
#include <cstring>

#include "core/shell/program_version.h"
#include "simulator/simulator_cli.h"

int main(int argc, char** argv) {
  // The version is the program's own: the simulator's library (which the
  // tests run in-process) knows nothing of the build.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(taviron::VersionText("taviron-sim", taviron::BuildDescribe()).c_str(), stdout);
    return 0;
  }
  return taviron::sim::RunSimulator(argc, argv);
}
