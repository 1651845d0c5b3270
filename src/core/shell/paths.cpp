/*
 * Turns Windows-style configuration paths into ones that open on a case-sensitive file system.
 * JoinConfigPath glues the two parts, has ToPlatformPath rewrite the text, and then lets
 * ResolveCaseInsensitive compare it with the disk; that order is needed because the resolver
 * splits at '/' only. A path without a match is still returned, so the caller has a name to
 * report.
 */
#include "core/shell/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace taviron {

namespace {

bool Exists(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ToPlatformPath(std::string_view windowsPath) {
  std::string p(windowsPath);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    p.erase(0, 2);
    // Both "C:\cfg" and "C:cfg" become "/cfg", so a path with a drive letter always ends up
    // absolute.
    if (p.empty() || p[0] != '/') p.insert(p.begin(), '/');
  }
  return p;
}

std::string ResolveCaseInsensitive(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  std::string current;
  bool absolute = !path.empty() && path[0] == '/';
  bool matching = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (i == 0 && absolute) {
      current = "/";
      continue;
    }
    if (part.empty()) continue;
    std::string candidate =
        current.empty() ? part : (current.back() == '/' ? current + part : current + "/" + part);
    // After the first part without a match, the rest is appended as given and no more folders are
    // read.
    if (matching && !Exists(candidate) && part != "." && part != "..") {
      const std::string dir = current.empty() ? "." : current;
      if (DIR* d = opendir(dir.c_str())) {
        while (dirent* ent = readdir(d)) {
          // If several names differ only in case, the first in readdir order wins, and that order
          // is not sorted.
          if (EqualNoCase(ent->d_name, part)) {
            candidate = current.empty() ? std::string(ent->d_name)
                                        : (current.back() == '/' ? current + ent->d_name
                                                                 : current + "/" + ent->d_name);
            break;
          }
        }
        closedir(d);
      }
      if (!Exists(candidate)) matching = false;
    }
    current = candidate;
  }
  // Empty parts were skipped above, so a closing slash has to be put back.
  if (!path.empty() && path.back() == '/' && !current.empty() && current.back() != '/') {
    current += '/';
  }
  return current;
}

std::string JoinConfigPath(std::string_view baseDirectory, std::string_view relative) {
  std::string joined(baseDirectory);
  // No separator is added: `relative` must bring its own leading one.
  joined.append(relative);
  return ResolveCaseInsensitive(ToPlatformPath(joined));
}

}  // namespace taviron
