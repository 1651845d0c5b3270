#include "core/archive/content_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>

#include "core/telemetry/input_file.h"
#include "core/telemetry/sha256.h"

namespace taviron {

namespace {

// Digest texts are sliced at multiples of this width, so each unit has to encode to exactly 16
// characters. That is 12 bytes, and 12 being a multiple of 3 the base64 needs no padding.
constexpr size_t kUnitTextChars = 16;  // base64 of kUnitDigestBytes
constexpr const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as a 24-bit number and writes it as four 6-bit characters: the bytes
// 1, 2, 3 give 0x010203 and "AQID". It reads d[i + 2] unchecked, so the digest length must stay a
// multiple of 3.
void AppendBase64(std::string& out, const UnitDigest& d) {
  for (size_t i = 0; i < d.size(); i += 3) {
    const std::uint32_t v = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
    for (int s = 18; s >= 0; s -= 6) out.push_back(kBase64[(v >> s) & 63]);
  }
}

std::string Hex(const std::array<std::uint8_t, 32>& d) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : d) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

UnitDigest Truncated(const std::array<std::uint8_t, 32>& d) {
  UnitDigest u{};
  std::copy_n(d.begin(), u.size(), u.begin());
  return u;
}

// Cuts bytes into units and hashes them, block by block.
class Indexer {
 public:
  // A record size of 0 stands for text, which is cut at line ends instead.
  explicit Indexer(FileFormat format, ContentIndex& index)
      : record_(IsBinaryFormat(format) ? RecordSize(format) : 0), index_(index) {}

  // May be called with pieces of any length: an unfinished unit is carried over in unit_ and
  // unitBytes_, so the cuts depend on the bytes alone and not on how they were read. With records
  // of 100 bytes and 60 already held, the next 40 are taken and the unit closes.
  void Add(const char* data, size_t n) {
    while (n > 0) {
      size_t take = n;
      bool closes = false;
      if (record_ > 0) {
        take = std::min<size_t>(n, static_cast<size_t>(record_ - unitBytes_));
        closes = unitBytes_ + static_cast<std::int64_t>(take) == record_;
      } else {
        // Never 0, because a unit that reaches kMaxLineUnit is closed at once. That limit also
        // cuts a line with no line feed in reach, so one unit can't grow without bound.
        const size_t room = static_cast<size_t>(kMaxLineUnit - unitBytes_);
        const void* lf = std::memchr(data, '\n', std::min(n, room));
        if (lf) {
          // The line feed belongs to the unit it ends, hence the + 1.
          take = static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
          closes = true;
        } else {
          take = std::min(n, room);
          closes = take == room;
        }
      }
      unit_->Update(data, take);
      unitBytes_ += static_cast<std::int64_t>(take);
      offset_ += static_cast<std::int64_t>(take);
      data += take;
      n -= take;
      if (closes) CloseUnit();
    }
  }

  // Call once, after the last Add. lastOpen has to be taken before CloseUnit, which sets
  // unitBytes_ back to 0. For text it is true when the last line has no line feed yet, for records
  // when the last one is cut short. The checks keep an empty unit or block from being recorded.
  void Finish() {
    index_.lastOpen = unitBytes_ > 0;
    if (unitBytes_ > 0) CloseUnit();
    if (blockUnits_ > 0) CloseBlock();
  }

 private:
  void CloseUnit() {
    const std::array<std::uint8_t, 32> d = unit_->Finish();
    unitBytes_ = 0;
    index_.units.push_back(Truncated(d));
    index_.unitEnds.push_back(offset_);
    block_->Update(d.data(), d.size());
    if (++blockUnits_ == kBlockUnits) CloseBlock();
  }
  void CloseBlock() {
    const std::array<std::uint8_t, 32> b = block_->Finish();
    Sha256 chain;
    chain.Update(chain_.data(), chainLength_);
    chain.Update(b.data(), b.size());
    chain_ = chain.Finish();
    chainLength_ = chain_.size();
    index_.chains.push_back(Hex(chain_));
    blockUnits_ = 0;
  }

  const std::int64_t record_;
  ContentIndex& index_;
  // Each starts anew when finished, for the next unit and block.
  std::optional<Sha256> unit_{std::in_place};
  // Bytes in the unit still open; below the record size or kMaxLineUnit between steps.
  std::int64_t unitBytes_ = 0;
  std::int64_t offset_ = 0;
  std::optional<Sha256> block_{std::in_place};
  std::int64_t blockUnits_ = 0;
  std::array<std::uint8_t, 32> chain_{};
  size_t chainLength_ = 0;  // the first block chains from nothing
};

// A stored block's head: what MatchContent compares first.
struct StoredBlock {
  std::int64_t units = 0;
  std::int64_t endOffset = 0;
  std::int64_t openTail = 0;
  std::string chain;
};

// Ordered by number, so that the position in the vector is the block number as long as the numbers
// run from 0 without gaps, which is how StoreContentIndex writes them.
std::vector<StoredBlock> StoredBlocks(DbEngine& db, std::int64_t recording) {
  auto q = db.Prepare(
      "SELECT units, end_offset, open_tail, chain FROM recording_block WHERE recording_id = ? "
      "ORDER BY number");
  q->BindInt(1, recording);
  std::vector<StoredBlock> blocks;
  while (q->Step()) blocks.push_back({q->Int(0), q->Int(1), q->Int(2), q->Text(3)});
  return blocks;
}

std::string StoredDigests(DbEngine& db, std::int64_t recording, std::int64_t block) {
  auto q = db.Prepare("SELECT digests FROM recording_block WHERE recording_id = ? AND number = ?");
  q->BindInt(1, recording);
  q->BindInt(2, block);
  return q->Step() ? q->Text(0) : std::string();
}

// The truncated digest, as stored, of `length` bytes of `path` at `offset`.
std::optional<std::string> RangeDigest(const std::string& path, std::int64_t offset,
                                       std::int64_t length) {
  // Nothing is returned when the file can't be opened or ends before offset + length; Relate then
  // finds no match.
  std::FILE* f = OpenInputStream(path);
  if (!f) return std::nullopt;
  std::string bytes(static_cast<size_t>(length), '\0');
  const bool read = fseeko(f, offset, SEEK_SET) == 0 &&
                    std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  if (!read) return std::nullopt;
  Sha256 h;
  h.Update(bytes);
  std::string text;
  AppendBase64(text, Truncated(h.Finish()));
  return text;
}

// How `index` stands to the indexed recording `m` (filled in but for the
// relation and equalBytes).
void Relate(DbEngine& db, const ContentIndex& index, const std::string& file, ContentMatch& m) {
  // Counts the leading units that both sides share and derives the relation from that count and
  // the two sizes. A recording without stored blocks leaves `m` as it came.
  const std::vector<StoredBlock> blocks = StoredBlocks(db, m.recording);
  if (blocks.empty()) return;
  std::int64_t storedUnits = 0;
  for (const StoredBlock& b : blocks) storedUnits += b.units;
  const std::int64_t storedOpenTail = blocks.back().openTail;

  // Whole blocks by their chains, then unit by unit.
  std::int64_t k = 0;
  const std::int64_t shared =
      std::min<std::int64_t>(static_cast<std::int64_t>(blocks.size()), index.Blocks());
  // Chains are compared for blocks that are full on both sides. A partly filled block has a chain
  // over fewer units, so it differs even when all its units match and must be compared unit by
  // unit below.
  while (k < shared && blocks[static_cast<size_t>(k)].units == kBlockUnits &&
         index.Units() >= (k + 1) * kBlockUnits &&
         blocks[static_cast<size_t>(k)].chain == index.chains[static_cast<size_t>(k)]) {
    ++k;
  }
  std::int64_t common = k * kBlockUnits;
  // The first block not matched as a whole may still share leading units. Two whole blocks and
  // five equal digests in the third give common = 2 * kBlockUnits + 5.
  if (k < shared) {
    const std::string stored = StoredDigests(db, m.recording, k);
    const std::string mine = index.BlockDigests(k);
    const size_t n = std::min(stored.size(), mine.size()) / kUnitTextChars;
    size_t j = 0;
    while (j < n && stored.compare(j * kUnitTextChars, kUnitTextChars, mine, j * kUnitTextChars,
                                   kUnitTextChars) == 0) {
      ++j;
    }
    common += static_cast<std::int64_t>(j);
  }

  const std::int64_t mineUnits = index.Units();
  if (common == mineUnits && common == storedUnits) {
    m.relation = ContentRelation::Equal;
    m.equalBytes = index.size;
  } else if (common == mineUnits && index.size < m.recordingSize) {
    m.relation = ContentRelation::PrefixOf;
    m.equalBytes = index.size;
  } else if (index.lastOpen && common == mineUnits - 1 && index.size < m.recordingSize) {
    // The file's incomplete last unit lies inside one of the recording's:
    // its bytes cannot be compared.
    m.relation = ContentRelation::PrefixOf;
    // Counts the bytes of the closed units alone, since the open one was not compared.
    m.equalBytes = index.BytesOf(common);
  } else if (common == storedUnits && index.size > m.recordingSize) {
    m.relation = ContentRelation::Extends;
  } else if (storedOpenTail > 0 && common == storedUnits - 1 && index.size > m.recordingSize) {
    // The recording ended inside a unit that the file completes: its
    // bytes are compared as they were stored.
    const std::string stored =
        StoredDigests(db, m.recording, static_cast<std::int64_t>(blocks.size()) - 1);
    // The stored last digest covers an incomplete unit, so it can't equal the file's digest of the
    // completed one. The same byte range of the file is hashed instead: with a recording of 1000
    // bytes and an open tail of 30, that is bytes 970 to 999.
    const std::optional<std::string> mine =
        RangeDigest(file, m.recordingSize - storedOpenTail, storedOpenTail);
    // The open unit is the recording's last, so its digest is the last 16 characters of the last
    // block.
    if (mine && stored.size() >= kUnitTextChars &&
        stored.compare(stored.size() - kUnitTextChars, kUnitTextChars, *mine) == 0) {
      m.relation = ContentRelation::Extends;
    }
  }
}

// Sort key for MatchContent: the lower, the closer the match.
int Rank(const ContentMatch& m) {
  switch (m.relation) {
    case ContentRelation::Equal:
      return 0;
    case ContentRelation::PrefixOf:
      return 1;
    case ContentRelation::Extends:
      return 2;
    case ContentRelation::Unrelated:
      break;
  }
  return 3;
}

// Reads by position; the order must stay that of kRecordingColumns.
ContentMatch MatchOf(const DbStatement& q) {
  ContentMatch m;
  m.recording = q.Int(0);
  m.recordingSize = q.Int(1);
  m.recordingSha256 = q.Text(2);
  m.format = q.Text(3);
  m.byteReverse = q.Int(4) != 0;
  m.landerPackets = q.Int(5);
  return m;
}

constexpr const char* kRecordingColumns =
    "r.id, r.size, r.sha256, r.format, r.byte_reverse, r.lander_packet_count";

// A format text that does not parse gives an empty kind, which equals neither "line" nor a record
// size, so such a recording is not compared by units.
std::string KindOfStored(const std::string& format) {
  const std::optional<FileFormat> f = ParseFormat(format);
  return f ? UnitKindOf(*f) : std::string();
}

}  // namespace

// A block past the last unit gives an empty text; the last block may give fewer than kBlockUnits
// digests.
std::string ContentIndex::BlockDigests(std::int64_t block) const {
  std::string text;
  const std::int64_t first = block * kBlockUnits;
  const std::int64_t last = std::min(first + kBlockUnits, Units());
  text.reserve(static_cast<size_t>(std::max<std::int64_t>(last - first, 0)) * kUnitTextChars);
  for (std::int64_t u = first; u < last; ++u) AppendBase64(text, units[static_cast<size_t>(u)]);
  return text;
}

// Two indexes can be compared by units when their kinds are equal: formats with the same record
// size cut the bytes at the same places, and so do all text formats.
std::string UnitKindOf(FileFormat format) {
  return IsBinaryFormat(format) ? std::to_string(RecordSize(format)) : "line";
}

// Reads exactly the first `size` bytes, so a file that grows meanwhile is indexed as it stood.
// Without an index in the result, `cancelled` tells a cancel from a file that could not be opened
// or came up short. An empty file gives an index with no units.
ContentIndexResult BuildContentIndex(const std::string& path, std::int64_t size, FileFormat format,
                                     const std::vector<std::int64_t>& prefixSizes,
                                     const ProgressFn& progress) {
  ContentIndexResult r;
  std::FILE* f = OpenInputStream(path);
  if (!f) return r;
  ContentIndex index;
  index.unitKind = UnitKindOf(format);
  index.size = size;
  Indexer indexer(format, index);
  Sha256 whole;
  // One hash per prefix size wanted, fed alongside up to its size.
  std::vector<std::pair<std::int64_t, std::unique_ptr<Sha256>>> prefixes;
  for (std::int64_t p : prefixSizes) {
    if (p > 0 && p <= size) prefixes.emplace_back(p, std::make_unique<Sha256>());
  }
  std::vector<char> buffer(size_t{1} << 20);
  std::int64_t done = 0;
  while (done < size) {
    const size_t want = static_cast<size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), size - done));
    if (std::fread(buffer.data(), 1, want, f) != want) {
      std::fclose(f);
      return r;
    }
    // The whole digest (and the prefix digests) on a second thread, beside
    // the units'.
    std::future<void> beside = std::async(std::launch::async, [&] {
      whole.Update(buffer.data(), want);
      for (auto& [p, h] : prefixes) {
        // Each prefix hash stops at its own size. With reads of 1 MiB and a prefix of 1.5 MiB, it
        // takes 1 MiB, then 0.5 MiB, then nothing.
        if (p > done) {
          h->Update(buffer.data(), static_cast<size_t>(std::min<std::int64_t>(
                                       static_cast<std::int64_t>(want), p - done)));
        }
      }
    });
    indexer.Add(buffer.data(), want);
    // Both threads read `buffer`, and the second also reads `done`, so it must be finished before
    // `done` moves on and the next read overwrites the buffer.
    beside.get();
    done += static_cast<std::int64_t>(want);
    if (progress && !progress(static_cast<double>(done) / static_cast<double>(size))) {
      std::fclose(f);
      r.cancelled = true;
      return r;
    }
  }
  std::fclose(f);
  indexer.Finish();
  index.sha256 = whole.FinishHex();
  for (auto& [p, h] : prefixes) index.prefixes[p] = h->FinishHex();
  r.index = std::move(index);
  return r;
}

// Picks the smaller recordings that unit digests can't settle: those of the same unit kind that
// have no blocks stored, and those of another kind archived from this same path. Each size is
// listed once, as one hash serves all recordings of that size.
std::vector<std::int64_t> PrefixSizesWanted(DbEngine& db, std::int64_t size,
                                            const std::string& unitKind, const std::string& path) {
  auto q = db.Prepare(
      "SELECT r.size, r.format, r.path, EXISTS (SELECT 1 FROM recording_block b WHERE "
      "b.recording_id = r.id) FROM recording r WHERE r.size < ?");
  q->BindInt(1, size);
  std::vector<std::int64_t> sizes;
  while (q->Step()) {
    const bool sameKind = KindOfStored(q->Text(1)) == unitKind;
    const bool indexed = q->Int(3) != 0;
    if ((sameKind && !indexed) || (!sameKind && q->Text(2) == path)) sizes.push_back(q->Int(0));
  }
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

std::vector<ContentMatch> MatchContent(DbEngine& db, const ContentIndex& index,
                                       const std::string& file) {
  std::vector<ContentMatch> matches;
  const auto known = [&](std::int64_t id) {
    return std::any_of(matches.begin(), matches.end(),
                       [&](const ContentMatch& m) { return m.recording == id; });
  };
  {
    // The whole digest finds equal content whatever format it was archived in, even where the
    // units were cut differently.
    auto q = db.Prepare(std::string("SELECT ") + kRecordingColumns +
                        " FROM recording r WHERE r.sha256 = ?");
    q->BindText(1, index.sha256);
    while (q->Step()) {
      ContentMatch m = MatchOf(*q);
      m.relation = ContentRelation::Equal;
      m.equalBytes = index.size;
      matches.push_back(m);
    }
  }
  // Looks for recordings whose first unit has the same digest, by the head stored with block 0.
  // The candidates are read out before Relate runs queries of its own.
  if (index.Units() > 0) {
    std::string head;
    AppendBase64(head, index.units.front());
    auto q = db.Prepare(std::string("SELECT ") + kRecordingColumns +
                        " FROM recording_block b JOIN recording r ON r.id = b.recording_id "
                        "WHERE b.number = 0 AND b.head = ? ORDER BY r.id");
    q->BindText(1, head);
    std::vector<ContentMatch> candidates;
    while (q->Step()) candidates.push_back(MatchOf(*q));
    for (ContentMatch& m : candidates) {
      // Digests of units cut in another way can't be compared, and a recording already found equal
      // must not be listed twice.
      if (known(m.recording) || KindOfStored(m.format) != index.unitKind) continue;
      Relate(db, index, file, m);
      if (m.relation != ContentRelation::Unrelated) matches.push_back(m);
    }
  }
  if (!index.prefixes.empty()) {
    auto q = db.Prepare(std::string("SELECT ") + kRecordingColumns +
                        " FROM recording r WHERE r.size < ? ORDER BY r.id");
    q->BindInt(1, index.size);
    while (q->Step()) {
      ContentMatch m = MatchOf(*q);
      const auto it = index.prefixes.find(m.recordingSize);
      // The size picks the prefix hash and the digest confirms it; together they show that the
      // file begins with all the bytes of this recording.
      if (known(m.recording) || it == index.prefixes.end() || it->second != m.recordingSha256) {
        continue;
      }
      m.relation = ContentRelation::Extends;
      matches.push_back(m);
    }
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](const ContentMatch& a, const ContentMatch& b) {
                     if (Rank(a) != Rank(b)) return Rank(a) < Rank(b);
                     // Within one relation the largest recording comes first, so among those the
                     // file extends, the one leaving the fewest new bytes leads. Remaining ties
                     // keep the order in which they were found.
                     return a.recordingSize > b.recordingSize;
                   });
  return matches;
}

void StoreContentIndex(DbEngine& db, std::int64_t recording, const ContentIndex& index,
                       std::int64_t fromBlock) {
  auto remove = db.Prepare("DELETE FROM recording_block WHERE recording_id = ? AND number >= ?");
  remove->BindInt(1, recording);
  remove->BindInt(2, fromBlock);
  remove->Step();
  auto insert = db.Prepare(
      "INSERT INTO recording_block (recording_id, number, units, end_offset, open_tail, head, "
      "chain, digests) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::int64_t b = std::max<std::int64_t>(fromBlock, 0); b < index.Blocks(); ++b) {
    const std::int64_t first = b * kBlockUnits;
    const std::int64_t units = std::min(kBlockUnits, index.Units() - first);
    const bool last = b + 1 == index.Blocks();
    const std::string digests = index.BlockDigests(b);
    insert->BindInt(1, recording);
    insert->BindInt(2, b);
    insert->BindInt(3, units);
    insert->BindInt(4, index.BytesOf(first + units));
    insert->BindInt(5, last && index.lastOpen ? index.size - index.BytesOf(first + units - 1) : 0);
    insert->BindText(6, std::string_view(digests).substr(0, kUnitTextChars));
    insert->BindText(7, index.chains[static_cast<size_t>(b)]);
    insert->BindText(8, digests);
    insert->Step();
    insert->Reset();
  }
}

// The indexer and the whole digest as fed; Index() finishes copies of
// them, and what the copies added to the index (an open unit, an
// incomplete block) is taken off again before more bytes come.
class ContentIndexBuilder::State {
 public:
  explicit State(FileFormat format) : indexer_(format, index_) {
    index_.unitKind = UnitKindOf(format);
  }
  void Feed(const char* data, size_t n) {
    Reopen();
    whole_.Update(data, n);
    indexer_.Add(data, n);
  }
  const ContentIndex& Finished(std::int64_t size) {
    Reopen();
    units_ = index_.units.size();
    chains_ = index_.chains.size();
    Indexer tail(indexer_);
    tail.Finish();
    Sha256 whole(whole_);
    index_.sha256 = whole.FinishHex();
    index_.size = size;
    finished_ = true;
    return index_;
  }

 private:
  void Reopen() {
    if (!finished_) return;
    index_.units.resize(units_);
    index_.unitEnds.resize(units_);
    index_.chains.resize(chains_);
    index_.lastOpen = false;
    finished_ = false;
  }
  ContentIndex index_;
  Indexer indexer_;
  Sha256 whole_;
  bool finished_ = false;
  size_t units_ = 0;
  size_t chains_ = 0;
};

ContentIndexBuilder::ContentIndexBuilder(FileFormat format)
    : state_(std::make_unique<State>(format)) {}
ContentIndexBuilder::~ContentIndexBuilder() = default;

bool ContentIndexBuilder::Extend(const std::string& path, std::int64_t size) {
  if (size <= size_) return size == size_;
  std::FILE* f = OpenInputStream(path);
  if (!f) return false;
  // Read whole first, then fed: a file that cannot be read to `size`
  // changes nothing.
  std::vector<char> bytes(static_cast<size_t>(size - size_));
  const bool read = fseeko(f, size_, SEEK_SET) == 0 &&
                    std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  if (!read) return false;
  state_->Feed(bytes.data(), bytes.size());
  size_ = size;
  return true;
}

const ContentIndex& ContentIndexBuilder::Index() { return state_->Finished(size_); }

}  // namespace taviron
