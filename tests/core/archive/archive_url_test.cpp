// Archive URLs: the two engines, and no password in a URL or a message.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/archive/archive_url.h"

namespace taviron {
namespace {

TEST(ArchiveUrl, ParsesBothEnginesAndRefusesPasswordsAndMemory) {
  struct Case {
    const char* text;
    bool ok;
    ArchiveEngineKind engine;
    const char* sqlitePath;
  };
  const auto pg = ArchiveEngineKind::PostgreSQL;
  const auto lite = ArchiveEngineKind::SQLite;
  const Case cases[] = {
      {"sqlite:/data/campaign.sqlite", true, lite, "/data/campaign.sqlite"},
      {"sqlite:///data/campaign.sqlite", true, lite, "/data/campaign.sqlite"},
      {"sqlite:relative.sqlite", true, lite, "relative.sqlite"},
      {"sqlite:x@y.sqlite", true, lite, "x@y.sqlite"},
      {"sqlite:file.sqlite", true, lite, "file.sqlite"},
      {"", false, lite, ""},
      {"sqlite:", false, lite, ""},
      {"sqlite://", false, lite, ""},
      // In memory: the archive would keep nothing.
      {"sqlite::memory:", false, lite, ""},
      {"sqlite::MEMORY:", false, lite, ""},
      {"sqlite:file::memory:", false, lite, ""},
      {"sqlite:file::memory:?cache=shared", false, lite, ""},
      {"sqlite:file:x.sqlite?mode=memory&cache=shared", false, lite, ""},
      {"file::memory:", false, lite, ""},
      {"postgresql://egse@db.example/campaign", true, pg, ""},
      {"postgres:///campaign?host=/run/pg", true, pg, ""},
      {"postgresql://egse@[::1]:5432/campaign?passfile=/home/egse/.pgpass", true, pg, ""},
      // A password anywhere, however it is written.
      {"postgresql://egse:secret@db.example/campaign", false, pg, ""},
      {"postgresql://egse:secret@h1:5432,h2:5433/campaign", false, pg, ""},
      {"postgresql://egse:se/cret@db/campaign", false, pg, ""},
      {"postgresql://db.example/campaign?user=egse&password=secret", false, pg, ""},
      {"postgresql://db/campaign?p%61ssword=secret", false, pg, ""},
      {"postgresql://db/campaign?P%2561SSWORD=secret", false, pg, ""},
      {"postgresql://db/campaign?sslpassword=secret", false, pg, ""},
      {"postgresql://db/campaign?password=", false, pg, ""},
      {"postgresql://db/campaign#password=secret", false, pg, ""},
      {"sqlite:/data/x.sqlite?password=secret", false, lite, ""},
      {"/data/campaign.sqlite", false, lite, ""},
      {"mysql://egse@db/campaign", false, lite, ""},
      {"mysql:?password=secret&x://u:secret@host", false, lite, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ArchiveUrlResult r = ParseArchiveUrl(c.text);
    ASSERT_EQ(r.url.has_value(), c.ok) << r.error;
    EXPECT_EQ(r.error.find("secret"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("se/cret"), std::string::npos) << r.error;
    if (!c.ok) {
      EXPECT_FALSE(r.error.empty());
      continue;
    }
    EXPECT_EQ(r.url->engine, c.engine);
    EXPECT_EQ(r.url->sqlitePath, c.sqlitePath);
  }
}

TEST(ArchiveUrl, RefusalsQuoteTheUrlOnOneLine) {
  const ArchiveUrlResult r = ParseArchiveUrl("mysql://egse@db/\ncampaign?password=secret");
  ASSERT_FALSE(r.url);
  EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("mysql://egse@db/\\x0Acampaign?password=***"), std::string::npos)
      << r.error;
  EXPECT_LT(ParseArchiveUrl("ftp://" + std::string(5000, 'x')).error.size(), 400u);
}

TEST(ArchiveUrl, DisplayHidesEveryPassword) {
  const std::string longValue(300, 'a');
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"postgresql://egse:secret@db:5432/c", "postgresql://egse:***@db:5432/c"},
      {"postgresql://egse:s%40c@db/c?password=again&sslmode=require",
       "postgresql://egse:***@db/c?password=***&sslmode=require"},
      {"postgresql://egse@db/c", "postgresql://egse@db/c"},
      {"postgresql://egse:pa/ss@db/c", "postgresql://egse:***@db/c"},
      {"postgresql://db/c?p%61ssword=s3cret&sslmode=require",
       "postgresql://db/c?p%61ssword=***&sslmode=require"},
      {"postgresql://db/c#password=s3cret", "postgresql://db/c#password=***"},
      // Two passwords, the second inside the first's query: both go, and
      // neither shifts the other.
      {"x?password=" + longValue + "&://u:p@h", "x?password=***&://u:***@h"},
      {"mysql:?password=abcdefghijkl&x://u:secretpw@host", "mysql:?password=***&x://u:***@host"},
      {"mysql:u:secretpw@host", "mysql:***@host"},
      {"host=db password='se cret' user=egse", "host=db password=*** user=egse"},
      {"sqlite:/data/campaign.sqlite", "sqlite:/data/campaign.sqlite"},
      {"sqlite:x@y.sqlite", "sqlite:x@y.sqlite"},
      {"sqlite:/a:b@c", "sqlite:/a:***@c"},
      {"", ""},
      {"@:@://@:?=#&%", "@:***@://@:?=#&%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(DisplayUrl(c.text), c.shown);
    EXPECT_EQ(UrlHoldsPassword(c.text), c.shown != c.text);
  }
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
