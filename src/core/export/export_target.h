#pragma once

// What an export may write.  An export never replaces a telemetry file: a
// target that is the loaded recording or another file the session reads
// (the real-time log) is refused, whatever name it goes by (another
// spelling of the path, a hard link, a symbolic link): files are compared
// by device and inode after following links.  A target that exists and is
// not a regular file (a directory, a FIFO, a device) is refused as well,
// before anything opens it, so that an export never blocks on a pipe.

#include <optional>
#include <string>
#include <vector>

#include "core/export/export_file.h"

namespace taviron {

class Session;

// nullopt when `path` names no file (or a dangling link).
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The files among `paths` that exist; the others cannot be hit.
std::vector<ProtectedFile> ProtectedFilesOf(const std::vector<std::string>& paths);
// The telemetry files of the session: the loaded recording and the
// real-time log.
std::vector<std::string> TelemetryFilesOf(const Session& state);

// The refusal of `target` (as the user gave it), or nullopt when an export
// may write it: "Permission denied (...)" when it is one of `protectedFiles`,
// "Path/File access error (...)" when it exists and is not a regular file.
std::optional<ExportError> CheckExportTarget(const std::string& target,
                                             const std::vector<ProtectedFile>& protectedFiles);

}  // namespace taviron
