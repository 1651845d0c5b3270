/*
 * Gives the fuzz targets their scratch files and one session that is built on first use and shared
 * by all later inputs.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>

namespace taviron::fuzz {

std::string WriteScratch(const std::string& name, const std::uint8_t* data, size_t size) {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  // The process id keeps parallel fuzzing processes apart; within one process the same name is
  // overwritten by each input.
  const std::string path =
      std::string(dir) + "/taviron-fuzz-" + std::to_string(getpid()) + "-" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace taviron::fuzz

#include "fuzz_state.h"

namespace taviron::fuzz {

Session& SampleState() {
  static Session* state = [] {
    StartupResult r = StartUp(".", std::string(TAVIRON_SAMPLE_DIR));
    if (!r.session) __builtin_trap();
    // Allocated and not deleted, so no session destructor runs at exit.
    return new Session(std::move(*r.session));
  }();
  return *state;
}

}  // namespace taviron::fuzz
