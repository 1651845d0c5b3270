#pragma once

// The huge telemetry file the benchmarks load: about 1 GiB of CSS lander
// packets (words low byte first, as the workstation reads by default) made
// of the repeating simulated session.  It is written once, to
// taviron-bench-1g.css in $TMPDIR (/tmp without it), and reused while its
// size is right.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "simulator/scenario.h"

namespace taviron::bench {

inline constexpr std::int64_t kBigFileBytes = std::int64_t{1} << 30;
inline constexpr const char* kBigFileName = "taviron-bench-1g.css";

// `name` in the folder for temporary files: $TMPDIR, else /tmp.
inline std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return (std::filesystem::path(dir && *dir ? dir : "/tmp") / name).string();
}

// Whole 282-byte lander packets of the file.
inline std::int64_t BigFileLanderPackets() { return kBigFileBytes / 282; }

// Path of the file, creating it when missing or of the wrong size; empty
// when it cannot be written (the reason goes to stderr).
inline std::string BigCssFile() {
  namespace fs = std::filesystem;
  const std::string path = TempPath(kBigFileName);
  const auto expected = static_cast<std::uintmax_t>(BigFileLanderPackets() * 282);
  std::error_code ec;
  if (fs::exists(path, ec) && fs::file_size(path, ec) == expected && !ec) return path;
  // Written beside the final name and renamed, so that a run stopped half
  // way never leaves a short file behind under the final name, and two
  // benchmarks starting together do not write into one file.
  const std::string partial = path + ".partial." + std::to_string(::getpid());
  std::string error;
  if (!sim::WriteBigFile(partial, sim::SimFormat::CSS, kBigFileBytes, true, &error)) {
    std::fprintf(stderr, "big_file_fixture: %s\n", error.c_str());
    fs::remove(partial, ec);
    return {};
  }
  fs::rename(partial, path, ec);
  if (ec) {
    std::fprintf(stderr, "big_file_fixture: cannot rename %s: %s\n", partial.c_str(),
                 ec.message().c_str());
    return {};
  }
  return path;
}

// Grows a log by one lander packet at a time: its first record again.
class RecordAppender {
 public:
  explicit RecordAppender(std::string path) : path_(std::move(path)), record_(282) {
    std::ifstream in(path_, std::ios::binary);
    in.read(record_.data(), static_cast<std::streamsize>(record_.size()));
  }
  void Append() const {
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    out.write(record_.data(), static_cast<std::streamsize>(record_.size()));
  }

 private:
  std::string path_;
  std::vector<char> record_;
};

}  // namespace taviron::bench
