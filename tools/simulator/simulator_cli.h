#pragma once

// The commands of taviron-sim:
//
//   taviron-sim scenario --format FMT [--byte-reverse] [--seed N] OUT
//       the simulated ground-test session in a format
//   taviron-sim live --log PATH [--rate PACKETS_PER_SECOND] [--seconds S] [--big-endian]
//       appends 282-byte lander packets of the session to a growing log,
//       flushing each one, for real-time collection tests
//   taviron-sim big --format FMT --bytes N [--byte-reverse] OUT
//       a huge binary file of the repeating session
//   taviron-sim sample DIR
//       the sample folder
//
// Returns the process exit code: 0 on success, 1 when a file cannot be
// written, 2 for a bad command line.

namespace taviron::sim {

int RunSimulator(int argc, char** argv);

}  // namespace taviron::sim
