#include "core/telemetry/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

// The digest fetched from its provider once: a digest named at each start
// is looked up again each time, under a lock, which costs more than
// hashing a short record.
const EVP_MD* Sha256Digest() {
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
  }();
  return md;
}

EVP_MD_CTX* NewContext() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx || EVP_DigestInit_ex(ctx, Sha256Digest(), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    throw std::bad_alloc();
  }
  return ctx;
}

constexpr size_t kReadChunk = size_t{1} << 20;

std::string Hex(const std::array<std::uint8_t, 32>& digest) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  s.reserve(64);
  for (const std::uint8_t b : digest) {
    // High nibble first: 0xA7 gives index 10, 'a', then index 7, '7'.
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

}  // namespace

Sha256::Sha256() : ctx_(NewContext()) {}

// Copies the running state, so both objects can go on from the same bytes independently. The
// destructor does not run when a constructor throws, hence the free here.
Sha256::Sha256(const Sha256& other) : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_MD_CTX_copy_ex(ctx_, other.ctx_) != 1) {
    EVP_MD_CTX_free(ctx_);
    throw std::bad_alloc();
  }
}

Sha256& Sha256::operator=(const Sha256& other) {
  if (this != &other && EVP_MD_CTX_copy_ex(ctx_, other.ctx_) != 1) throw std::bad_alloc();
  return *this;
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::Update(const void* data, size_t size) {
  // An empty view may carry a null pointer; it is never passed on.
  if (size > 0) EVP_DigestUpdate(ctx_, data, size);
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  std::array<std::uint8_t, 32> out{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_, out.data(), &length);
  EVP_DigestInit_ex(ctx_, Sha256Digest(), nullptr);
  return out;
}

std::string Sha256::FinishHex() { return Hex(Finish()); }

std::string Sha256Hex(std::string_view bytes) {
  Sha256 h;
  h.Update(bytes);
  return h.FinishHex();
}

std::optional<std::string> FileSha256Hex(const std::string& path, std::int64_t* bytesRead) {
  std::FILE* f = OpenInputStream(path);
  if (!f) return std::nullopt;
  Sha256 h;
  std::vector<char> buf(kReadChunk);
  std::int64_t total = 0;
  size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    h.Update(buf.data(), n);
    total += static_cast<std::int64_t>(n);
  }
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
  // and it must be asked before the stream is closed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  // Written on success only; after a failure the caller's variable keeps its old value.
  if (bytesRead) *bytesRead = total;
  return h.FinishHex();
}

PrefixDigest FilePrefixSha256(const std::string& path, std::int64_t length,
                              const DigestProgressFn& progress) {
  PrefixDigest result;
  InputFault fault;
  std::FILE* f = OpenInputStream(path, &fault);
  if (!f) {
    result.fault = fault.Text(path);
    return result;
  }
  Sha256 h;
  std::vector<char> buf(kReadChunk);
  std::int64_t done = 0;
  while (done < length) {
    // Asked before each block, so a stop costs at most one more read. For a length of 2.5 MiB the
    // calls report 0, 1 and 2 MiB, and the last one below 2.5 MiB.
    if (progress && !progress(done, length)) {
      std::fclose(f);
      result.stopped = true;
      return result;
    }
    const size_t want = static_cast<size_t>(
        std::min<std::int64_t>(length - done, static_cast<std::int64_t>(buf.size())));
    const size_t n = std::fread(buf.data(), 1, want, f);
    if (n == 0) break;
    h.Update(buf.data(), n);
    done += static_cast<std::int64_t>(n);
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // Tested before the length, since a read error also leaves `done` short and would otherwise be
  // reported as a shrunken file.
  if (failed) {
    result.fault = PrintablePath(path) + " could not be read";
  } else if (done < length) {
    result.fault = PrintablePath(path) + " now holds " + std::to_string(done) +
                   " bytes, fewer than the " + std::to_string(length) + " that were read before";
  } else {
    result.sha256 = h.FinishHex();
    // The digest is complete by now, so the answer to this last call is ignored.
    if (progress) progress(done, length);
  }
  return result;
}

}  // namespace taviron
