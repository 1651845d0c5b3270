/*
 * Names, tracks and removes the temporary files of exports. The process id in each name lets a
 * later export see whether the owner still runs, and a fixed table of slots tells the signal
 * handler which files to remove. RegisterTemporary fills a slot and ReleaseTemporary frees it; the
 * stale search consults the same table to spare this process's running exports.
 */
#include "core/export/export_temporaries.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

namespace taviron {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporaryMark = ".export-";

// The registered temporaries.  The handlers read them, so the paths are
// plain character arrays written before their slot is marked used.
constexpr int kSlots = 8;
char g_paths[kSlots][PATH_MAX];
std::atomic<bool> g_used[kSlots];

// Runs inside a signal handler, so it keeps to calls allowed there: no allocation, no locks, only
// atomics, unlink, signal and raise.
void RemoveTemporariesAndExit(int signal) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load()) ::unlink(g_paths[i]);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered when the handler returns
}

// Signal 0 sends nothing and only tests for the process. EPERM means that it exists but may not be
// signalled by this user.
bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string TemporaryPrefix(const std::string& targetName) {
  return "." + targetName + kTemporaryMark;
}

std::string TemporaryName(const std::string& targetName, const std::string& unique) {
  return TemporaryPrefix(targetName) + std::to_string(::getpid()) + "-" + unique;
}

int RemoveStaleTemporaries(const fs::path& folder, const std::string& targetName) {
  const std::string prefix = TemporaryPrefix(targetName);
  const pid_t self = ::getpid();
  int removed = 0;
  std::error_code ec;
  // An empty folder stands for the current directory, and an error while listing ends the search
  // with the count so far.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    // <pid>-<unique>
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    long long pid = 0;
    const auto [p, err] = std::from_chars(first, last, pid);
    // For target hk.txt, ".hk.txt.export-4711-ab" gives 4711; a name without digits, the dash or
    // text after it is not taken for a temporary.
    if (err != std::errc() || p == first || p == last || *p != '-' || p + 1 == last) continue;
    // Zero and negative ids would make kill address process groups, and larger ones would not
    // survive the cast to pid_t.
    if (pid <= 0 || pid > INT_MAX) continue;
    const std::string path = it->path().string();
    const bool stale = static_cast<pid_t>(pid) == self ? !IsRegisteredTemporary(path)
                                                       : !ProcessRuns(static_cast<pid_t>(pid));
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is left alone.
    if (!stale || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

int RegisterTemporary(const std::string& path) {
  // The terminating zero must fit as well, so a path of PATH_MAX characters is already too long.
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load()) continue;
    std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
    // Set only after the copy, or the handler could read a half-written path.
    g_used[i].store(true);
    return i;
  }
  return -1;
}

void ReleaseTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) g_used[slot].store(false);
}

// Compares the exact text, so a path must be spelt as it was when registered.
bool IsRegisteredTemporary(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load() && path == g_paths[i]) return true;
  }
  return false;
}

void InstallExportSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndExit;
  sigemptyset(&action.sa_mask);
  // Both signals are blocked while the handler runs, so a second one cannot interrupt the removal.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  for (int signal : {SIGINT, SIGTERM}) {
    // A signal the process was started to ignore (nohup) stays ignored.
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace taviron
