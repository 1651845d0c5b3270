#pragma once

// What the load benchmarks share: a clock, the median of rounds, `cat` of a
// file as the reference run, a program run quietly in a folder, and the
// process's memory.  A reference or inner run that fails gives no time, so
// that a benchmark never prints a figure for work that was not done.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace taviron::bench {

using SteadyClock = std::chrono::steady_clock;

inline double Since(SteadyClock::time_point t0) {
  return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Runs `args` (args[0] found on PATH when it names no folder) in `folder`
// (the current one when empty) with its output thrown away, and returns
// its time; nullopt, with the reason on stderr, when it cannot start or
// does not end with status 0.
inline std::optional<double> RunQuietly(const std::vector<std::string>& args,
                                        const std::string& folder = {}) {
  if (args.empty()) return std::nullopt;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = SteadyClock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
    std::fprintf(stderr, "cannot run %s\n", args[0].c_str());
    return std::nullopt;
  }
  const double seconds = Since(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
    const std::string where = folder.empty() ? "" : " in " + folder;
    std::fprintf(stderr, "%s failed (%s %d)%s\n", line.c_str(),
                 WIFEXITED(status) ? "status" : "signal",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), where.c_str());
    return std::nullopt;
  }
  return seconds;
}

// `cat FILE > /dev/null`, the program itself.
inline std::optional<double> Cat(const std::string& path) { return RunQuietly({"cat", path}); }

// A path that still names the same file after a change of folder.
inline std::string Absolute(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

// The CPU time of the process so far, user and system, all its threads.
inline double ProcessCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// The process's peak and present resident memory.
inline long PeakRssKiB() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}
inline long CurrentRssKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace taviron::bench
