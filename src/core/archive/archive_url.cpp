#include "core/archive/archive_url.h"

#include <cstdlib>

namespace taviron {

namespace {

constexpr std::string_view kSqlitePrefix = "sqlite:";
constexpr std::string_view kArchiveFileName = "campaign-archive.sqlite";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsPostgresUrl(std::string_view text) {
  return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

// Start and length of the password in "scheme://user:password@host...", or
// npos when the user part has none.
std::pair<size_t, size_t> UserPassword(std::string_view text) {
  const size_t scheme = text.find("://");
  if (scheme == std::string_view::npos) return {std::string_view::npos, 0};
  const size_t start = scheme + 3;
  const size_t end = text.find_first_of("/?", start);
  const std::string_view authority =
      text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return {std::string_view::npos, 0};
  const size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return {std::string_view::npos, 0};
  return {start + colon + 1, at - colon - 1};
}

// Start and length of the value of a "password=" parameter after '?'.
std::pair<size_t, size_t> PasswordParameter(std::string_view text) {
  const size_t query = text.find('?');
  if (query == std::string_view::npos) return {std::string_view::npos, 0};
  size_t pos = query + 1;
  while (pos <= text.size()) {
    size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) amp = text.size();
    const std::string_view item = text.substr(pos, amp - pos);
    if (StartsWith(item, "password=")) {
      return {pos + 9, item.size() - 9};
    }
    pos = amp + 1;
  }
  return {std::string_view::npos, 0};
}

}  // namespace

ArchiveUrlResult ParseArchiveUrl(std::string_view text) {
  ArchiveUrlResult r;
  if (StartsWith(text, kSqlitePrefix)) {
    std::string_view path = text.substr(kSqlitePrefix.size());
    // "sqlite:///abs/file" names "/abs/file", as file URLs do.
    if (StartsWith(path, "//")) path.remove_prefix(2);
    if (path.empty()) {
      r.error = "the archive URL \"" + std::string(text) + "\" names no file after \"sqlite:\"";
      return r;
    }
    r.url = ArchiveUrl{ArchiveEngineKind::SQLite, std::string(text), std::string(path)};
    return r;
  }
  if (IsPostgresUrl(text)) {
    if (UserPassword(text).first != std::string_view::npos ||
        PasswordParameter(text).first != std::string_view::npos) {
      r.error = "the archive URL " + DisplayUrl(text) +
                " holds a password; leave it out and give it in PGPASSWORD or ~/.pgpass";
      return r;
    }
    r.url = ArchiveUrl{ArchiveEngineKind::PostgreSQL, std::string(text), {}};
    return r;
  }
  r.error = "\"" + DisplayUrl(text) +
            "\" is no archive URL (sqlite:PATH or postgresql://USER@HOST/DATABASE)";
  return r;
}

std::string DisplayUrl(std::string_view text) {
  std::string shown(text);
  // The parameter first: it stands after the user part.
  for (auto [start, length] : {PasswordParameter(shown), UserPassword(shown)}) {
    if (start != std::string_view::npos) shown.replace(start, length, "***");
  }
  return shown;
}

std::string DefaultArchiveFolder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
    base = std::string(home) + "/.local/share";
  } else {
    base = ".";
  }
  return base + "/Taviron/Taviron EGSE";
}

std::string DefaultArchiveUrl() {
  return std::string(kSqlitePrefix) + DefaultArchiveFolder() + "/" + std::string(kArchiveFileName);
}

}  // namespace taviron
