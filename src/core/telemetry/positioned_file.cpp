#include "core/telemetry/positioned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace taviron {

PositionedFile::~PositionedFile() { Close(); }

bool PositionedFile::Open(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st {};
  size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
  return true;
}

void PositionedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

void PositionedFile::Read(std::int64_t offset, std::uint8_t* out, std::int64_t count) const {
  if (count <= 0) return;
  const std::int64_t from = std::clamp<std::int64_t>(offset, 0, size_);
  const std::int64_t to = std::clamp<std::int64_t>(offset + count, 0, size_);
  // Bytes before the start of the file, then what the reads deliver.
  const std::int64_t lead = std::clamp<std::int64_t>(from - offset, 0, count);
  std::int64_t got = 0;
  while (fd_ >= 0 && from + got < to) {
    const ssize_t n = ::pread(fd_, out + lead + got, static_cast<size_t>(to - from - got),
                              static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  std::memset(out, 0, static_cast<size_t>(lead));
  std::memset(out + lead + got, 0, static_cast<size_t>(count - lead - got));
}

}  // namespace taviron
