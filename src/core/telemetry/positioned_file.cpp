/*
 * Holds one descriptor together with the stamp fstat gave at its opening. Reads are clamped to the
 * stamp's size, not the current one, so bytes appended later are not seen. Concurrent reads write
 * no shared member but the atomic short-read flag; Open and Close change the descriptor and stamp
 * without a lock, so no read may run beside them.
 */
#include "core/telemetry/positioned_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace taviron {

namespace {

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::int64_t>(st.st_size);
  s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

}  // namespace

std::optional<FileStamp> StampOfPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return StampOf(st);
}

PositionedFile::~PositionedFile() { Close(); }

bool PositionedFile::Open(const std::string& path, InputFault* fault) {
  Close();
  fd_ = OpenInputDescriptor(path, fault);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) stamp_ = StampOf(st);
  return true;
}

void PositionedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stamp_ = FileStamp{};
  shortRead_ = false;
}

FileStamp PositionedFile::StampNow() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return FileStamp{};
  return StampOf(st);
}

void PositionedFile::Read(std::int64_t offset, std::uint8_t* out, std::int64_t count) const {
  if (count <= 0) return;
  const std::int64_t size = stamp_.size;
  // With size 2, offset -2 and count 5, from is 0, to is 2 and lead is 2: out gets two zeros, two
  // file bytes and one zero.
  const std::int64_t from = std::clamp<std::int64_t>(offset, 0, size);
  const std::int64_t to = std::clamp<std::int64_t>(offset + count, 0, size);
  // Bytes before the start of the file, then what the reads deliver.
  const std::int64_t lead = std::clamp<std::int64_t>(from - offset, 0, count);
  std::int64_t got = 0;
  while (fd_ >= 0 && from + got < to) {
    const ssize_t n = ::pread(fd_, out + lead + got, static_cast<size_t>(to - from - got),
                              static_cast<off_t>(from + got));
    // An interrupted call is retried from the same place; end of file or another error stops the
    // loop, and the gap left before `to` sets the short-read flag.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  if (from + got < to) shortRead_.store(true, std::memory_order_relaxed);
  std::memset(out, 0, static_cast<size_t>(lead));
  std::memset(out + lead + got, 0, static_cast<size_t>(count - lead - got));
}

std::string PositionedFile::Bytes(std::int64_t offset, std::int64_t count) const {
  const std::int64_t from = std::clamp<std::int64_t>(offset, 0, Size());
  // The lower bound `from` keeps the length at 0 or more, even for a negative count.
  const std::int64_t to = std::clamp<std::int64_t>(offset + count, from, Size());
  std::string bytes(static_cast<size_t>(to - from), '\0');
  Read(from, reinterpret_cast<std::uint8_t*>(bytes.data()), to - from);
  return bytes;
}

}  // namespace taviron
