#pragma once

// SHA-256 of bytes and of files: what identifies a recording by its content
// (the archive) and what a test report quotes for the recording and the
// range file it was judged with.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace taviron {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything given; the object is then spent.
  std::array<std::uint8_t, 32> Finish();
  // Lower-case hexadecimal, 64 characters.
  std::string FinishHex();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 8> h_;
  std::array<std::uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

std::string Sha256Hex(std::string_view bytes);

// The digest of a file's bytes (regular files only); nullopt when it cannot
// be read.  `bytesRead` receives the length hashed.
std::optional<std::string> FileSha256Hex(const std::string& path,
                                         std::int64_t* bytesRead = nullptr);

}  // namespace taviron
