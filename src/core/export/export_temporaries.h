#pragma once

// The temporaries of the exports.  An export writes its new file beside the
// target under a hidden name that carries the process id,
//
//   .<target name>.export-<pid>-<random>
//
// so that a later export of the same target can tell a temporary whose
// process no longer runs (killed, or the machine stopped) and remove it.
// While an export runs its temporary is registered: the handlers of SIGINT
// and SIGTERM remove every registered temporary before the process ends.

#include <filesystem>
#include <string>

namespace taviron {

// ".<target name>.export-"
std::string TemporaryPrefix(const std::string& targetName);
// A new temporary name for the target, with this process's id.
std::string TemporaryName(const std::string& targetName, const std::string& unique);
// Removes the temporaries of `targetName` in `folder` that were left by
// processes that no longer run, or by this process outside a running
// export.  Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& targetName);

// A temporary of a running export, known to the signal handlers.  Returns
// a slot for ReleaseTemporary, or -1 when none is free.
int RegisterTemporary(const std::string& path);
void ReleaseTemporary(int slot);
bool IsRegisteredTemporary(const std::string& path);

// SIGINT and SIGTERM remove the registered temporaries, then end the
// process as the signal does by default.  SIGXFSZ is ignored, so a write
// beyond the file size limit fails with EFBIG and is reported as "Disk
// full" instead of ending the process.
void InstallExportSignalHandlers();

}  // namespace taviron
