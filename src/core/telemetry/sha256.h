#pragma once

// SHA-256 of bytes and of files: what identifies a recording by its content
// (the archive) and what a test report quotes for the recording and the
// range file it was judged with.  The digest is computed by OpenSSL's
// libcrypto, which uses the processor's SHA instructions where it has them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace taviron {

class Sha256 {
 public:
  Sha256();
  Sha256(const Sha256& other);
  Sha256& operator=(const Sha256& other);
  ~Sha256();

  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything given since it was made or last finished; it
  // then starts anew.
  std::array<std::uint8_t, 32> Finish();
  // Lower-case hexadecimal, 64 characters.
  std::string FinishHex();

 private:
  evp_md_ctx_st* ctx_ = nullptr;
};

std::string Sha256Hex(std::string_view bytes);

// The digest of a file's bytes (regular files only); nullopt when it cannot
// be read.  `bytesRead` receives the length hashed.
std::optional<std::string> FileSha256Hex(const std::string& path,
                                         std::int64_t* bytesRead = nullptr);

// Progress of a long digest: bytes hashed so far and the bytes to hash;
// return false to stop.
using DigestProgressFn = std::function<bool(std::int64_t done, std::int64_t total)>;

struct PrefixDigest {
  std::optional<std::string> sha256;  // hexadecimal; none on a fault or a stop
  bool stopped = false;               // the progress callback said stop
  std::string fault;                  // "<path> ...", why there is no digest
};

// The digest of the first `length` bytes of the regular file at `path`.  A
// file shorter than that has no such prefix: a fault naming both lengths.
PrefixDigest FilePrefixSha256(const std::string& path, std::int64_t length,
                              const DigestProgressFn& progress = {});

}  // namespace taviron
