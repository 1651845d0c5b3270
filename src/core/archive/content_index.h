#pragma once

// How the campaign archive knows a recording by its content, whatever its
// path: a file is cut into units (a lander packet of the binary formats; a
// line of an OSK file, at most kMaxLineUnit bytes) and each unit is hashed.
// The units' SHA-256 digests are gathered in blocks of kBlockUnits units;
// each block is stored as one row with
//
//   - the first 12 bytes of each unit's digest (base64, 16 characters a
//     unit), so that a file can be compared unit by unit inside a block,
//   - the chain: SHA-256(chain of the block before || SHA-256 of the block's
//     full unit digests), a hash of the whole prefix up to the block's end.
//
// Two files hold the same first N units when the chains of their whole
// blocks agree and then the unit digests of the block that follows do.
// So a file that is a prefix of an archived recording, cut at any lander
// packet (any line), is known as already archived, and one that extends a
// recording is known as that recording grown, without keeping its bytes.
// The last unit of a file may be incomplete (a lander packet being
// written, a line without its line feed): it is "open", and its bytes are
// only compared when both sides hold exactly those bytes.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/archive_engine.h"
#include "core/telemetry/loader.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

inline constexpr std::int64_t kBlockUnits = 1024;
inline constexpr std::int64_t kMaxLineUnit = 4096;
inline constexpr size_t kUnitDigestBytes = 12;

using UnitDigest = std::array<std::uint8_t, kUnitDigestBytes>;

struct ContentIndex {
  // "282", "280" or "line": files are only compared unit by unit with
  // recordings cut the same way.
  std::string unitKind;
  std::int64_t size = 0;
  std::string sha256;  // of all the bytes
  std::vector<UnitDigest> units;
  std::vector<std::int64_t> unitEnds;  // byte offset after each unit
  bool lastOpen = false;               // the last unit is incomplete
  std::vector<std::string> chains;     // per block, hexadecimal
  // SHA-256 of the first bytes at each size asked for.
  std::map<std::int64_t, std::string> prefixes;

  std::int64_t Units() const { return static_cast<std::int64_t>(units.size()); }
  std::int64_t Blocks() const { return static_cast<std::int64_t>(chains.size()); }
  // Bytes covered by the first `n` units.
  std::int64_t BytesOf(std::int64_t n) const { return n <= 0 ? 0 : unitEnds[n - 1]; }
  // The stored form of a block's unit digests.
  std::string BlockDigests(std::int64_t block) const;
};

std::string UnitKindOf(FileFormat format);

struct ContentIndexResult {
  std::optional<ContentIndex> index;
  bool cancelled = false;
};

// Reads the first `size` bytes of `path`.  Nothing when the file cannot be
// read to that size; `progress` may cancel.
ContentIndexResult BuildContentIndex(const std::string& path, std::int64_t size, FileFormat format,
                                     const std::vector<std::int64_t>& prefixSizes,
                                     const ProgressFn& progress = {});

// How a file stands to an archived recording.
enum class ContentRelation {
  Equal,      // the same bytes
  PrefixOf,   // the file is the first bytes of the recording
  Extends,    // the file begins with all the recording's bytes
  Unrelated,  // neither (they may still begin alike)
};

struct ContentMatch {
  std::int64_t recording = 0;
  ContentRelation relation = ContentRelation::Unrelated;
  std::int64_t recordingSize = 0;
  std::string recordingSha256;
  std::string format;
  bool byteReverse = true;
  std::int64_t landerPackets = 0;
  // PrefixOf: the bytes found equal; an open last unit of the file (an
  // incomplete lander packet) is not among them.
  std::int64_t equalBytes = 0;
};

// The recordings the file is related to, best first (the same bytes, then
// the longest recording it is a prefix of, then the longest it extends).
// `file` names the bytes indexed, to compare a recording's open last
// unit.  Recordings archived before the content index (no block rows) are
// matched through the index's prefix digests at their size.  Throws
// DbError.
std::vector<ContentMatch> MatchContent(DbEngine& db, const ContentIndex& index,
                                       const std::string& file);

// The sizes whose prefix digests MatchContent needs for a file of `size`
// bytes cut into `unitKind` units: those of the recordings without block
// rows, and of the recordings of another unit kind added from `path` (the
// same log read again in another format).  Throws DbError.
std::vector<std::int64_t> PrefixSizesWanted(DbEngine& db, std::int64_t size,
                                            const std::string& unitKind, const std::string& path);

// Replaces the recording's block rows with the index's, those from block
// `fromBlock` on (the blocks before are the same in both).
void StoreContentIndex(DbEngine& db, std::int64_t recording, const ContentIndex& index,
                       std::int64_t fromBlock = 0);

// The content index of a file that grows, fed only with its new bytes: the
// index of the first Size() bytes is what BuildContentIndex gives for them.
class ContentIndexBuilder {
 public:
  explicit ContentIndexBuilder(FileFormat format);
  ~ContentIndexBuilder();
  ContentIndexBuilder(const ContentIndexBuilder&) = delete;
  ContentIndexBuilder& operator=(const ContentIndexBuilder&) = delete;

  // Reads bytes Size() to `size` of `path`; false (nothing fed) when the
  // file cannot be read to that size.
  bool Extend(const std::string& path, std::int64_t size);
  std::int64_t Size() const { return size_; }
  // The index of the bytes fed so far; valid until the next Extend.
  const ContentIndex& Index();

 private:
  class State;
  std::unique_ptr<State> state_;
  std::int64_t size_ = 0;
};

}  // namespace taviron
