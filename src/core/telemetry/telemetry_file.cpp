/*
 * Serves bytes at 1-based positions from a stdio stream through one cached block. The inline Byte
 * and Span answer from the block when they can and otherwise fall to SlowByte and SlowSpan, which
 * refill it. An empty block (blockLen_ 0) makes every Byte lookup miss, which is how opening,
 * closing, moving and resizing discard old contents. Reads are bounded by size_, so growth of the
 * file shows only after RefreshSize or a new Open.
 */
#include "core/telemetry/telemetry_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/telemetry/input_file.h"
#include "core/telemetry/positioned_file.h"

namespace taviron {

TelemetryFile::TelemetryFile(const std::string& path, size_t blockSize) { Open(path, blockSize); }

TelemetryFile::~TelemetryFile() { Close(); }

// The members' default initialisers have run by now, so the Close in the assignment finds no
// stream.
TelemetryFile::TelemetryFile(TelemetryFile&& other) noexcept { *this = std::move(other); }

TelemetryFile& TelemetryFile::operator=(TelemetryFile&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = other.file_;
    size_ = other.size_;
    block_ = std::move(other.block_);
    blockStart_ = other.blockStart_;
    blockLen_ = other.blockLen_;
    blockSize_ = other.blockSize_;
    // Ownership of the stream has passed on; left set, it would be closed twice. The zero
    // blockLen_ keeps `other` from indexing its moved-from block.
    other.file_ = nullptr;
    other.size_ = 0;
    other.blockLen_ = 0;
  }
  return *this;
}

bool TelemetryFile::Open(const std::string& path, size_t blockSize) {
  Close();
  // At least 4096 bytes, so a span of up to that many always fits one block.
  blockSize_ = std::max<size_t>(blockSize, 4096);
  file_ = OpenInputStream(path);
  if (!file_) return false;
  RefreshSize();
  return true;
}

bool TelemetryFile::Open(const PositionedFile& file, size_t blockSize) {
  Close();
  blockSize_ = std::max<size_t>(blockSize, 4096);
  // Closing the stream later closes only this duplicate and leaves the descriptor of `file` open.
  const int fd = file.IsOpen() ? ::dup(file.Descriptor()) : -1;
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "rb");
  // No stream took over the duplicate, so it has to be closed by hand.
  if (!file_) {
    ::close(fd);
    return false;
  }
  size_ = file.Size();
  return true;
}

void TelemetryFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  size_ = 0;
  blockLen_ = 0;
  blockStart_ = 0;
}

std::int64_t TelemetryFile::RefreshSize() {
  blockLen_ = 0;
  if (!file_) return size_ = 0;
  struct stat st {};
  // Asks the open descriptor, not the path, so the size is that of the file being read even if
  // another now stands at the path.
  if (fstat(fileno(file_), &st) == 0) {
    size_ = static_cast<std::int64_t>(st.st_size);
  } else {
    size_ = 0;
  }
  return size_;
}

std::uint8_t TelemetryFile::SlowByte(std::int64_t position) {
  const std::int64_t i = position - 1;
  if (!file_ || i < 0 || i >= size_) return 0;
  // Refill the block so that it starts at the requested byte (forward
  // walks then need one read per block).
  if (block_.size() != blockSize_) block_.resize(blockSize_);
  blockStart_ = i;
  // Emptied before the seek, so a failure cannot leave old bytes filed under the new start.
  blockLen_ = 0;
  if (fseeko(file_, static_cast<off_t>(i), SEEK_SET) != 0) return 0;
  // With 4096-byte blocks and a size of 10000, position 8193 gives i = 8192 and wants 1808 bytes.
  const size_t want =
      static_cast<size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(blockSize_), size_ - i));
  blockLen_ = std::fread(block_.data(), 1, want, file_);
  if (blockLen_ == 0) return 0;
  return block_[0];
}

const std::uint8_t* TelemetryFile::SlowSpan(std::int64_t position, size_t count) {
  const std::int64_t i = position - 1;
  // In a 100-byte file, 4 bytes from position 97 just fit (96 + 4 = 100); from 98 they do not.
  if (!file_ || i < 0 || count > blockSize_ || i + static_cast<std::int64_t>(count) > size_) {
    return nullptr;
  }
  SlowByte(position);
  if (i + static_cast<std::int64_t>(count) > blockStart_ + static_cast<std::int64_t>(blockLen_)) {
    return nullptr;
  }
  // Points into the block, so it holds only until the next refill, move or Open.
  return block_.data() + (i - blockStart_);
}

void TelemetryFile::ReadBytes(std::int64_t position, std::uint8_t* out, size_t count) {
  for (size_t k = 0; k < count; ++k) out[k] = Byte(position + static_cast<std::int64_t>(k));
}

std::int64_t FileLength(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::uint16_t Get_Word(const std::string& path, std::int64_t position, bool byteReverse) {
  // If the file cannot be opened, size_ stays 0 and the word reads as 0.
  TelemetryFile f(path, 4096);
  return f.Get_Word(position, byteReverse);
}

}  // namespace taviron
