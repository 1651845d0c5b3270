#pragma once

// Where a campaign archive lives: "sqlite:PATH" for the embedded file on one
// desk, "postgresql://..." (or "postgres://...") for a shared server.  A
// password is never part of an archive URL: libpq takes it from PGPASSWORD
// or ~/.pgpass, so no message, log line or setting can hold it.
//
// What counts as a password, wherever it stands in the text (this one
// scanner decides both the refusal and the masking):
//   - the user part's password: "scheme://user:SECRET@host", also when the
//     host part holds '/', and "user:SECRET@host" after any '/', '?', '#',
//     '&', '\' or space;
//   - the value of a parameter whose key, percent-decoded, holds "pass" or
//     "pwd" ("password", "sslpassword", "passwd", "p%61ssword"), in a query,
//     a fragment or a "key=value key=value" text; "passfile" names a file
//     and is no secret.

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
  std::string error;  // why the text is no archive URL (any password in it masked)
};

// Parses an archive URL.  Refused: an empty text, a text that holds a
// password (see above), an SQLite URL that names no file or an in-memory
// database (":memory:", "file::memory:", "mode=memory"), which would keep
// nothing, and any other scheme.
ArchiveUrlResult ParseArchiveUrl(std::string_view text);

// Whether the text holds a password anywhere, as described above.
bool UrlHoldsPassword(std::string_view text);

// The text as shown in messages: every password replaced by "***".  Never
// throws (but for memory running out), whatever the text.
std::string DisplayUrl(std::string_view text);

// The user's data folder of the workstation: $XDG_DATA_HOME (or
// ~/.local/share) followed by "Taviron/Taviron EGSE", the folder the
// workstation's settings name as its application data location.
std::string DefaultArchiveFolder();
// "sqlite:" + the default archive file in that folder.
std::string DefaultArchiveUrl();

}  // namespace taviron
