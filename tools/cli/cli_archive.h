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

enum class ArchiveAction { Add, List, Query, Remove, Annotate };

struct ArchiveCliOptions {
  ArchiveAction action = ArchiveAction::List;
  std::string db;  // archive URL; the default archive when empty
  CommonOptions common;
  std::vector<std::string> files;  // add
  bool replace = false;            // add
  ArchiveQuery query;              // query
  // query compare: the recordings whose short tests are set side by side.
  std::vector<std::int64_t> compared;
  bool compare = false;
  std::int64_t recording = 0;  // remove, annotate
  RecordingNotes notes;        // annotate
  RecordingFilter filter;      // list
  bool json = false;           // list, query: JSON Lines
  bool quiet = false;          // add: no progress and no counts
  // The longest wait for a lock another program holds, in seconds.
  double lockWaitSeconds = 60;
};

// Parses the arguments (the action first).  nullopt when the action is to
// run; otherwise its exit code: 0 after --help (printed on `out`), 2 after
// a bad option (one line on `err`, in the wording of every command).
std::optional<int> ParseArchiveOptions(const CliArgs& args, ArchiveCliOptions& options,
                                       std::ostream& out, std::ostream& err);

// Exit codes: 0 done; 2 bad input or an archive fault (one line on `err`
// naming the archive and the cause); 3 an add or a removal that could not
// write the archive (read-only, disk full).
int RunArchive(const ArchiveCliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace taviron
