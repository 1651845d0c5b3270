/*
 * Decides whether an export may write to a given path. Files are compared by device and inode as
 * stat reports them, so the spelling of a path does not matter. TelemetryFilesOf collects the
 * session's paths, ProtectedFilesOf turns them into identities, and CheckExportTarget tests a
 * target against that list.
 */
#include "core/export/export_target.h"

#include <sys/stat.h>

#include "core/shell/session.h"

namespace taviron {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::vector<ProtectedFile> ProtectedFilesOf(const std::vector<std::string>& paths) {
  std::vector<ProtectedFile> files;
  for (const std::string& p : paths) {
    // The identity is the one the path has at this moment; a path that stat cannot resolve is left
    // out of the list.
    if (const std::optional<FileIdentity> id = IdentityOf(p)) files.push_back({p, *id});
  }
  return files;
}

std::vector<std::string> TelemetryFilesOf(const Session& state) {
  std::vector<std::string> paths;
  if (!state.DataFileName().empty()) paths.push_back(state.DataFileName());
  if (!state.RealTimeLogPath().empty()) paths.push_back(state.RealTimeLogPath());
  return paths;
}

namespace {

// Expects the mode of a file already known not to be regular. A symbolic link needs no case, since
// stat reports what the link leads to.
const char* FileTypeName(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

}  // namespace

std::optional<ExportError> CheckExportTarget(const std::string& target,
                                             const std::vector<ProtectedFile>& protectedFiles) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return std::nullopt;  // a new file
  const FileIdentity id{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
  // Runs before the test for a regular file, so a protected file of any type is refused as
  // telemetry and the message names the path it is protected under.
  for (const ProtectedFile& p : protectedFiles) {
    if (p.identity == id) {
      return ExportError{kErrorPermissionDenied,
                         "Permission denied (" + target + " is the telemetry file " + p.path +
                             "; an export never writes over a telemetry file)",
                         false};
    }
  }
  if (!S_ISREG(st.st_mode)) {
    return ExportError{kErrorPathFileAccess,
                       "Path/File access error (" + target + " is " + FileTypeName(st.st_mode) +
                           ", not a regular file)",
                       false};
  }
  return std::nullopt;
}

}  // namespace taviron
