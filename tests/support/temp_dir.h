#pragma once

// A folder of one test's own under the system's temporary folder, removed
// with everything in it when the object goes (permissions a test took away
// are given back first, so the removal cannot fail half-way).

#include <filesystem>
#include <string>

namespace taviron::test {

class TempDir {
 public:
  // `prefix` names the folder (taviron_<prefix>_XXXXXX) so a folder left by
  // a crashed test says whose it is.
  explicit TempDir(const std::string& prefix = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` inside the folder, as text.
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

  // The workstation's configuration of the shipped sample folder (EGSE_info
  // and Taviron_Files.txt) copied in.
  void CopySampleConfiguration() const;
  // The whole shipped sample folder copied in: configuration and recordings.
  void CopySample() const;

 private:
  std::filesystem::path path_;
};

}  // namespace taviron::test
