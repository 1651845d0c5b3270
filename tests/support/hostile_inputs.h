#pragma once

// Inputs that are no regular file or no sensible content, for the tests of
// every reader: a directory, a FIFO, a link to /dev/zero, a missing file, a
// regular file made of bytes of the test's choice.  Plus what such tests
// need to fail instead of hanging: a watchdog for in-process calls and a
// child process with a deadline for the command-line tool, and a limit on
// the size of the files the process writes, as `ulimit -f` sets it.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace taviron::hostile {

// A kind of input that is no regular file, with the words a message uses
// for it.
struct NotAFile {
  const char* name;   // for test output
  const char* cause;  // what the message must say
};
inline constexpr NotAFile kDirectory{"directory", "is a directory"};
inline constexpr NotAFile kFifo{"FIFO", "is a FIFO"};
inline constexpr NotAFile kDevZero{"link to /dev/zero", "is a character device"};
inline constexpr NotAFile kNotAFile[] = {kDirectory, kFifo, kDevZero};

// A temporary folder in which inputs of each kind are made.
class HostileFolder {
 public:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  // Makes `name` an input of the kind (removing what stood there).
  std::string Make(const std::string& name, const NotAFile& kind) const;
  // Makes `name` a regular file holding `bytes`.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  test::TempDir dir_{"hostile"};
};

// Ends the test process (SIGALRM) when it is still alive after `seconds`:
// a read that blocks forever fails the test instead of the suite.
class Watchdog {
 public:
  explicit Watchdog(unsigned seconds = 5);
  ~Watchdog();
};

// While alive, the files this process writes may not grow beyond `bytes`
// (RLIMIT_FSIZE) and SIGXFSZ is ignored, so a write beyond it fails with
// EFBIG as on a full disk.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes);
  ~ScopedFileSizeLimit();

 private:
  rlimit saved_{};
  struct sigaction savedAction_ {};
};

struct ChildResult {
  int exitCode = -1;  // -1 when killed or not started
  bool timedOut = false;
  std::string out;
  std::string err;
  double seconds = 0;     // wall clock
  double cpuSeconds = 0;  // what the child spent itself, whatever else the machine does
};
// Where a child's standard output goes: collected in ChildResult::out, to
// /dev/full (every write fails with "No space left on device"), or into a
// pipe whose reader has gone (every write fails with EPIPE; the child starts
// with SIGPIPE at its default action, as from a shell).
enum class ChildStdout { Collected, DevFull, ClosedPipe };
// Runs `argv` (argv[0] a path) in `workingDirectory` with standard input
// closed, collects its output, and kills it after `deadlineSeconds`.
ChildResult RunChild(const std::vector<std::string>& argv, double deadlineSeconds,
                     const std::string& workingDirectory = "",
                     ChildStdout stdoutTo = ChildStdout::Collected);

}  // namespace taviron::hostile
