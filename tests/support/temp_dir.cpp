#include "support/temp_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>
#include <vector>

namespace taviron::test {

namespace fs = std::filesystem;

namespace {

fs::path Sample() { return fs::path(TAVIRON_SOURCE_DIR) / "sample"; }

}  // namespace

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / ("taviron_" + prefix + "_XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = buffer.data();
  // As a folder made by hand would be: tests that drop root's rights in a
  // child still reach their files.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

TempDir::~TempDir() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void TempDir::CopySampleConfiguration() const {
  fs::copy(Sample() / "EGSE_info", path_ / "EGSE_info", fs::copy_options::recursive);
  fs::copy(Sample() / "Taviron_Files.txt", path_ / "Taviron_Files.txt");
}

void TempDir::CopySample() const {
  fs::copy(Sample(), path_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace taviron::test
