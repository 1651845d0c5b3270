/*
 * Makes unusual file system objects and bounds the time and file size of the tests that read or
 * write them. HostileFolder replaces whatever stands under a name, while Watchdog and
 * ScopedFileSizeLimit change process-wide state until they are destroyed. RunChild forks, collects
 * both output streams through pipes until they close or the deadline passes, and then reaps the
 * child.
 */
#include "support/hostile_inputs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>

namespace taviron::hostile {

namespace fs = std::filesystem;

std::string HostileFolder::Make(const std::string& name, const NotAFile& kind) const {
  const std::string p = Path(name);
  std::error_code ec;
  // Clears any earlier object first, since mkfifo and create_symlink fail on an existing name. A
  // symbolic link is removed itself, not its target.
  fs::remove_all(p, ec);
  const std::string_view k = kind.name;
  if (k == kDirectory.name) {
    fs::create_directories(p);
  } else if (k == kFifo.name) {
    ::mkfifo(p.c_str(), 0644);
  } else if (k == kDevZero.name) {
    fs::create_symlink("/dev/zero", p);
  }
  return p;
}

std::string HostileFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string p = Path(name);
  std::error_code ec;
  fs::remove_all(p, ec);
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

// A process has a single alarm, so a second Watchdog replaces the first one's deadline and cancels
// it on destruction. Keep only one alive at a time.
Watchdog::Watchdog(unsigned seconds) { ::alarm(seconds); }
Watchdog::~Watchdog() { ::alarm(0); }

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &savedAction_);
  rlimit limit = saved_;
  // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft one
  // again without privileges.
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  ::sigaction(SIGXFSZ, &savedAction_, nullptr);
}

ChildResult RunChild(const std::vector<std::string>& argv, double deadlineSeconds,
                     const std::string& workingDirectory, ChildStdout stdoutTo) {
  ChildResult r;
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the original pipe ends out of the new program; the copies dup2 makes on 1
  // and 2 stay open.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return r;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return r;
  }
  // Built before the fork, so the child need not allocate memory. The pointers refer to the
  // strings in argv, and execv needs the closing null.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int openPipes = 2;
  if (stdoutTo == ChildStdout::ClosedPipe) {
    // No reader: the child's first write to the pipe meets EPIPE.
    ::close(outPipe[0]);
    outPipe[0] = -1;
    openPipes = 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    if (stdoutTo == ChildStdout::DevFull) {
      const int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, 1);
    } else {
      ::dup2(outPipe[1], 1);
    }
    // An ignored signal stays ignored across execv, so the default action is restored explicitly.
    if (stdoutTo == ChildStdout::ClosedPipe) ::signal(SIGPIPE, SIG_DFL);
    ::dup2(errPipe[1], 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (pid < 0) {
    if (outPipe[0] >= 0) ::close(outPipe[0]);
    ::close(errPipe[0]);
    return r;
  }
  if (stdoutTo == ChildStdout::DevFull) {
    ::close(outPipe[0]);
    outPipe[0] = -1;
    openPipes = 1;
  }
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  const auto deadline = start + std::chrono::duration<double>(deadlineSeconds);
  // Both pipes are drained together, because a child blocked on a full pipe could not finish. End
  // of file arrives only because the parent has closed its own write ends.
  while (openPipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      r.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    // An interrupted poll is retried with the time left. Entries whose descriptor is -1 are
    // skipped by poll.
    if (::poll(fds, 2, static_cast<int>(left)) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // A child that could not change directory or start the program exits with 127; one ended by a
  // signal keeps -1.
  if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

}  // namespace taviron::hostile
