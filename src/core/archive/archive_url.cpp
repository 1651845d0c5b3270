#include "core/archive/archive_url.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

constexpr std::string_view kSqlitePrefix = "sqlite:";
constexpr std::string_view kArchiveFileName = "campaign-archive.sqlite";
constexpr std::string_view kMask = "***";
constexpr std::string_view kUrlForms = "sqlite:PATH or postgresql://USER@HOST/DATABASE";

// A stretch [begin, end) of the text that holds a password.
struct Span {
  size_t begin = 0;
  size_t end = 0;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
// What ends a parameter's key (going back from its '='), its value, and a
// user part (going back from its '@').
bool EndsKey(char c) {
  return IsSpace(c) || c == '?' || c == '&' || c == '#' || c == ';' || c == '=' || c == '/' ||
         c == '\\';
}
bool EndsValue(char c) { return IsSpace(c) || c == '&' || c == '#' || c == ';'; }
bool EndsUserPart(char c) {
  return IsSpace(c) || c == '/' || c == '\\' || c == '?' || c == '#' || c == '&';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%XX" taken as the byte XX; anything else as it is.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// A key that names a password, also when percent-encoded (more than once).
bool IsPasswordKey(std::string_view key) {
  std::string k(key);
  for (int round = 0; round < 4; ++round) {
    std::string decoded = PercentDecoded(k);
    if (decoded == k) break;
    k = std::move(decoded);
  }
  k = Lowered(k);
  if (k == "passfile") return false;
  return k.find("pass") != std::string::npos || k.find("pwd") != std::string::npos;
}

// The value of every password parameter: "key=value", the value up to the
// next '&', '#', ';' or space, or a quoted 'value' of a keyword text.
void ParameterSpans(std::string_view text, std::vector<Span>& spans) {
  const size_t n = text.size();
  for (size_t eq = text.find('='); eq != std::string_view::npos; eq = text.find('=', eq + 1)) {
    size_t keyBegin = eq;
    while (keyBegin > 0 && !EndsKey(text[keyBegin - 1])) --keyBegin;
    if (keyBegin == eq || !IsPasswordKey(text.substr(keyBegin, eq - keyBegin))) continue;
    size_t end = eq + 1;
    if (end < n && text[end] == '\'') {
      for (++end; end < n && text[end] != '\''; ++end) {
        if (text[end] == '\\' && end + 1 < n) ++end;
      }
      end = std::min(end + 1, n);
    } else {
      while (end < n && !EndsValue(text[end])) ++end;
    }
    spans.push_back({eq + 1, end});
  }
}

// The password of every user part.  After "://", the user part runs to the
// last '@' before the query or fragment (a host part may hold '/', and a
// password too); elsewhere, "user:password@" after a separator.  An SQLite
// URL's "sqlite:" is no user name.
void UserPartSpans(std::string_view text, std::vector<Span>& spans) {
  const size_t n = text.size();
  // Index tables, so that a text of many '@' or "://" is scanned once.
  std::vector<size_t> nextColon(n + 1, n);
  std::vector<size_t> nextQuery(n + 1, n);
  for (size_t i = n; i-- > 0;) {
    nextColon[i] = text[i] == ':' ? i : nextColon[i + 1];
    nextQuery[i] = text[i] == '?' || text[i] == '#' ? i : nextQuery[i + 1];
  }
  std::vector<size_t> lastAt(n + 1, n);  // lastAt[i]: the last '@' before i, n for none
  for (size_t i = 0; i < n; ++i) lastAt[i + 1] = text[i] == '@' ? i : lastAt[i];

  for (size_t p = text.find("://"); p != std::string_view::npos; p = text.find("://", p + 1)) {
    const size_t start = p + 3;
    const size_t at = lastAt[nextQuery[start]];
    if (at == n || at < start) continue;
    const size_t colon = nextColon[start];
    if (colon < at) spans.push_back({colon + 1, at});
  }

  const size_t skip = StartsWith(text, kSqlitePrefix) ? kSqlitePrefix.size() : 0;
  size_t segment = 0;  // where the user part before the next '@' may begin
  for (size_t i = 0; i < n; ++i) {
    if (EndsUserPart(text[i])) {
      segment = i + 1;
    } else if (text[i] == '@') {
      const size_t colon = nextColon[std::max(segment, skip)];
      if (colon < i) spans.push_back({colon + 1, i});
    }
  }
}

// Every password of the text, sorted and merged.
std::vector<Span> PasswordSpans(std::string_view text) {
  std::vector<Span> spans;
  ParameterSpans(text, spans);
  UserPartSpans(text, spans);
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  std::vector<Span> merged;
  for (const Span& s : spans) {
    if (!merged.empty() && s.begin <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, s.end);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

bool IsPostgresUrl(std::string_view text) {
  return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

// An SQLite name that opens a database in memory, which keeps nothing.
bool IsInMemoryPath(std::string_view path) {
  const std::string lower = Lowered(path);
  if (lower == ":memory:") return true;
  return StartsWith(lower, "file:") && (lower.find(":memory:") != std::string::npos ||
                                        lower.find("mode=memory") != std::string::npos);
}

ArchiveUrlResult Refused(std::string error) {
  ArchiveUrlResult r;
  r.error = std::move(error);
  return r;
}

}  // namespace

bool UrlHoldsPassword(std::string_view text) { return !PasswordSpans(text).empty(); }

ArchiveUrlResult ParseArchiveUrl(std::string_view text) {
  if (text.empty()) return Refused("no archive URL is given (" + std::string(kUrlForms) + ")");
  // Masked first: what is cut or escaped afterwards holds no password.
  const std::string shown = Printable(DisplayUrl(text), 200);
  if (UrlHoldsPassword(text)) {
    return Refused("the archive URL " + shown +
                   " holds a password; leave it out (a PostgreSQL server's password is read "
                   "from PGPASSWORD or ~/.pgpass)");
  }
  if (StartsWith(text, kSqlitePrefix)) {
    std::string_view path = text.substr(kSqlitePrefix.size());
    // "sqlite:///abs/file" names "/abs/file", as file URLs do.
    if (StartsWith(path, "//")) path.remove_prefix(2);
    if (path.empty()) {
      return Refused("the archive URL \"" + shown + "\" names no file after \"sqlite:\"");
    }
    if (IsInMemoryPath(path)) {
      return Refused("the archive URL \"" + shown +
                     "\" names an in-memory database, which keeps nothing; name a file");
    }
    ArchiveUrlResult r;
    r.url = ArchiveUrl{ArchiveEngineKind::SQLite, std::string(text), std::string(path)};
    return r;
  }
  if (IsPostgresUrl(text)) {
    ArchiveUrlResult r;
    r.url = ArchiveUrl{ArchiveEngineKind::PostgreSQL, std::string(text), {}};
    return r;
  }
  return Refused("\"" + shown + "\" is no archive URL (" + std::string(kUrlForms) + ")");
}

std::string DisplayUrl(std::string_view text) {
  std::string shown;
  shown.reserve(text.size() + 8);
  size_t pos = 0;
  for (const Span& s : PasswordSpans(text)) {
    shown.append(text.substr(pos, s.begin - pos));
    shown.append(kMask);
    pos = s.end;
  }
  shown.append(text.substr(pos));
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
