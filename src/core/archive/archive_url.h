#pragma once

// Where a campaign archive lives: "sqlite:PATH" for the embedded file on one
// desk, "postgresql://..." (or "postgres://...") for a shared server.  A
// password is never part of an archive URL: libpq takes it from PGPASSWORD
// or ~/.pgpass, so no message, log line or setting can hold it.

#include <optional>
#include <string>
#include <string_view>

namespace taviron {

enum class ArchiveEngineKind { SQLite, PostgreSQL };

struct ArchiveUrl {
  ArchiveEngineKind engine = ArchiveEngineKind::SQLite;
  std::string text;        // the URL as given
  std::string sqlitePath;  // SQLite: the file
};

struct ArchiveUrlResult {
  std::optional<ArchiveUrl> url;
  std::string error;  // why the text is no archive URL
};

// Parses an archive URL.  A PostgreSQL URL that carries a password (in its
// user part or as a "password" parameter) is refused.
ArchiveUrlResult ParseArchiveUrl(std::string_view text);

// The URL as shown in messages: a password, should one be there, is
// replaced by "***".
std::string DisplayUrl(std::string_view text);

// The user's data folder of the workstation: $XDG_DATA_HOME (or
// ~/.local/share) followed by "Taviron/Taviron EGSE", the folder the
// workstation's settings name as its application data location.
std::string DefaultArchiveFolder();
// "sqlite:" + the default archive file in that folder.
std::string DefaultArchiveUrl();

}  // namespace taviron
