// taviron-sim: writes simulated Taviron telemetry (see simulator_cli.h).

#include "simulator/simulator_cli.h"

int main(int argc, char** argv) { return taviron::sim::RunSimulator(argc, argv); }
