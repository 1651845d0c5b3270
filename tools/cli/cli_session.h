#pragma once

// Start-up and load for a taviron-cli command: the same code as the
// workstation's start-up and File menu.

#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_commands.h"
#include "core/shell/session.h"

namespace taviron {

// Runs start-up (Taviron_Files.txt in the working directory, or --base-dir)
// and loads `file` in the format of `common`.  On failure prints one line on
// `err` (prefixed "taviron-cli <command>: ") and returns 2.
int OpenSession(const CommonOptions& common, const std::string& file, std::optional<Session>& state,
                std::ostream& err, const std::string& command, const ProgressFn& progress = {});

// Loads `file` in the format of `common` into a started session; on
// failure the same message and 2.
int LoadIntoSession(const std::string& file, const CommonOptions& common, Session& state,
                    std::ostream& err, const std::string& command, const ProgressFn& progress = {});

// Start-up only (no file loaded); `limitsFile`, when given, is read instead
// of the configuration folder's Limits.txt (and must exist).
int StartSession(const CommonOptions& common, std::optional<Session>& state, std::ostream& err,
                 const std::string& command,
                 const std::optional<std::string>& limitsFile = std::nullopt);

}  // namespace taviron
