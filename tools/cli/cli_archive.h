#pragma once

// taviron-cli archive: the campaign archive from a terminal.  The options
// are parsed into one struct that the work takes, so the parsing stays
// thin and apart from what the command does.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "core/archive/campaign_archive.h"

namespace taviron {

enum class ArchiveAction { Add, List, Query };

struct ArchiveCliOptions {
  ArchiveAction action = ArchiveAction::List;
  std::string db;  // archive URL; the default archive when empty
  CommonOptions common;
  std::vector<std::string> files;  // add
  ArchiveQuery query;              // query
};

// Returns an error text, or "" when the arguments were well formed.
std::string ParseArchiveOptions(const CliArgs& args, ArchiveCliOptions& options);

// Exit codes: 0 done; 2 bad input or an archive fault (one line on `err`
// naming the archive and the cause).
int RunArchive(const ArchiveCliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace taviron
