// Archive URLs: the two engines, and no password in a URL or a message.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/archive/archive_url.h"

namespace taviron {
namespace {

TEST(ArchiveUrl, ParsesBothEnginesAndRefusesPasswords) {
  struct Case {
    const char* text;
    bool ok;
    ArchiveEngineKind engine;
    const char* sqlitePath;
  };
  const Case cases[] = {
      {"sqlite:/data/campaign.sqlite", true, ArchiveEngineKind::SQLite, "/data/campaign.sqlite"},
      {"sqlite:///data/campaign.sqlite", true, ArchiveEngineKind::SQLite, "/data/campaign.sqlite"},
      {"sqlite:relative.sqlite", true, ArchiveEngineKind::SQLite, "relative.sqlite"},
      {"sqlite:", false, ArchiveEngineKind::SQLite, ""},
      {"postgresql://egse@db.example/campaign", true, ArchiveEngineKind::PostgreSQL, ""},
      {"postgres:///campaign?host=/run/pg", true, ArchiveEngineKind::PostgreSQL, ""},
      {"postgresql://egse:secret@db.example/campaign", false, ArchiveEngineKind::PostgreSQL, ""},
      {"postgresql://db.example/campaign?user=egse&password=secret", false,
       ArchiveEngineKind::PostgreSQL, ""},
      {"/data/campaign.sqlite", false, ArchiveEngineKind::SQLite, ""},
      {"mysql://egse@db/campaign", false, ArchiveEngineKind::SQLite, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ArchiveUrlResult r = ParseArchiveUrl(c.text);
    ASSERT_EQ(r.url.has_value(), c.ok) << r.error;
    EXPECT_EQ(r.error.find("secret"), std::string::npos) << r.error;
    if (!c.ok) continue;
    EXPECT_EQ(r.url->engine, c.engine);
    EXPECT_EQ(r.url->sqlitePath, c.sqlitePath);
  }
}

TEST(ArchiveUrl, DisplayHidesEveryPassword) {
  EXPECT_EQ(DisplayUrl("postgresql://egse:secret@db:5432/c"), "postgresql://egse:***@db:5432/c");
  EXPECT_EQ(DisplayUrl("postgresql://egse:s%40c@db/c?password=again&sslmode=require"),
            "postgresql://egse:***@db/c?password=***&sslmode=require");
  EXPECT_EQ(DisplayUrl("postgresql://egse@db/c"), "postgresql://egse@db/c");
  EXPECT_EQ(DisplayUrl("sqlite:/a:b@c"), "sqlite:/a:b@c");
}

TEST(ArchiveUrl, DefaultFileIsInTheUsersDataFolder) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string keep = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(DefaultArchiveUrl(), "sqlite:/srv/data/Taviron/Taviron EGSE/campaign-archive.sqlite");
  ::unsetenv("XDG_DATA_HOME");
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  if (!home.empty()) {
    EXPECT_EQ(DefaultArchiveFolder(), home + "/.local/share/Taviron/Taviron EGSE");
  }
  if (saved) ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
}

}  // namespace
}  // namespace taviron
