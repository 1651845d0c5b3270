#pragma once

// The archive URL of the workstation: a setting, by default the SQLite file
// in the user's data folder.  A URL that holds a password is never stored
// (the password belongs in PGPASSWORD or ~/.pgpass).

#include <string>

namespace taviron {

// "sqlite:<AppDataLocation>/campaign-archive.sqlite".
std::string DefaultArchiveSetting();
std::string ArchiveUrlSetting();
// Stores `url`; returns why it cannot be stored, or "".
std::string SetArchiveUrlSetting(const std::string& url);
// Whether the setting names an archive that can be read: a PostgreSQL
// URL, or an SQLite file that is there (an add makes it).
bool ArchiveConfigured();
// The longest wait for a lock another program holds on the archive, in
// seconds (default 60).
double ArchiveLockWaitSetting();
// "Archive while collecting": during real time the new packets go into the
// archive as they come (off by default).
bool ArchiveWhileCollectingSetting();
void SetArchiveWhileCollectingSetting(bool on);

}  // namespace taviron
