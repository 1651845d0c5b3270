#include "core/telemetry/osk_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define TAVIRON_FITS_V3 1
#endif

#include "core/telemetry/positioned_file.h"

namespace taviron {

namespace {

inline bool IsSeparator(char c) { return kOskByteClasses.of[static_cast<std::uint8_t>(c)] != 0; }
}  // namespace

// The floor of 256 bytes keeps a longest token and its separator well inside the buffer. Fill
// returns false for a full buffer as well as at the end of the file, and Next relies on the first
// never happening in the middle of a token.
OskTokenizer::OskTokenizer(const std::string& path, size_t bufferSize)
    : buf_(std::max<size_t>(bufferSize, 4 * kMaxOskValueLength)) {
  file_ = OpenInputStream(path, &fault_);
  SkipByteOrderMark();
}

OskTokenizer::OskTokenizer(const PositionedFile& file, size_t bufferSize)
    : buf_(std::max<size_t>(bufferSize, 4 * kMaxOskValueLength)), limit_(file.Size()) {
  if (file.IsOpen()) {
    // Only the address is kept, so the PositionedFile must outlive the tokenizer.
    positioned_ = &file;
  } else {
    fault_.kind = InputFaultKind::Unreadable;
    fault_.what = "cannot be read again";
  }
  SkipByteOrderMark();
}

void OskTokenizer::SkipByteOrderMark() {
  // A byte-order mark before the first value is no part of it.
  char mark[kByteOrderMarkSize];
  if (positioned_) {
    if (limit_ >= static_cast<std::int64_t>(sizeof mark)) {
      positioned_->Read(0, reinterpret_cast<std::uint8_t*>(mark), sizeof mark);
      if (StartsWithByteOrderMark(std::string_view(mark, sizeof mark))) {
        // Moving bufStart_ is enough here, since Fill computes each positioned read from it.
        bufStart_ = static_cast<std::int64_t>(kByteOrderMarkSize);
      }
    }
    return;
  }
  if (file_ && std::fread(mark, 1, sizeof mark, file_) == sizeof mark &&
      StartsWithByteOrderMark(std::string_view(mark, sizeof mark))) {
    bufStart_ = static_cast<std::int64_t>(kByteOrderMarkSize);
  } else if (file_) {
    // The test read has moved the stream, so without this the first values of a file with no mark
    // would be lost.
    std::rewind(file_);
  }
}

OskTokenizer::~OskTokenizer() {
  if (file_) std::fclose(file_);
}

bool OskTokenizer::Fill() {
  if (!IsOpen()) return false;
  // Keep the unread tail: at most a value's text, so it always fits.
  if (bufPos_ < bufLen_) {
    std::memmove(buf_.data(), buf_.data() + bufPos_, bufLen_ - bufPos_);
  }
  // Adding the consumed bytes before bufPos_ is cleared leaves Position() unchanged: start 1000,
  // position 60 and length 64 become 1060, 0 and 4.
  bufStart_ += static_cast<std::int64_t>(bufPos_);
  bufLen_ -= bufPos_;
  bufPos_ = 0;
  if (bufLen_ == buf_.size()) return false;
  size_t want = buf_.size() - bufLen_;
  if (limit_ >= 0) {
    // The buffered bytes count as read already. After a Seek past the limit this is negative, and
    // the clamp turns it into a read of nothing.
    const std::int64_t left = limit_ - bufStart_ - static_cast<std::int64_t>(bufLen_);
    want = static_cast<size_t>(std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(want)));
  }
  size_t got = 0;
  if (want > 0 && positioned_) {
    // Bytes a file cut short does not deliver read as 0, and the short read
    // is remembered by the file.
    positioned_->Read(bufStart_ + static_cast<std::int64_t>(bufLen_),
                      reinterpret_cast<std::uint8_t*>(buf_.data() + bufLen_),
                      static_cast<std::int64_t>(want));
    got = want;
  } else if (want > 0) {
    got = std::fread(buf_.data() + bufLen_, 1, want, file_);
  }
  bufLen_ += got;
  return got > 0;
}

void OskTokenizer::Seek(std::int64_t offset) {
  if (!IsOpen()) return;
  // A target inside the buffer, or right at its end, needs no file access: the stream already
  // stands at bufStart_ + bufLen_, where the next Fill goes on.
  if (offset >= bufStart_ && offset <= bufStart_ + static_cast<std::int64_t>(bufLen_)) {
    bufPos_ = static_cast<size_t>(offset - bufStart_);
    return;
  }
  // Fill reads the stream from wherever it stands, so it has to move together with bufStart_.
  if (file_) fseeko(file_, static_cast<off_t>(offset), SEEK_SET);
  bufStart_ = offset;
  bufPos_ = 0;
  bufLen_ = 0;
}

OskTokenizer::Status OskTokenizer::Next(double& value, std::int64_t& offset,
                                        std::string_view& text) {
  // Skip blanks and at most one comma between values (a comma followed by
  // a line end counts as one separator).
  bool sawComma = false;
  for (;;) {
    const char* const data = buf_.data();
    size_t pos = bufPos_;
    const size_t len = bufLen_;
    std::uint8_t kind = 0;
    for (; pos < len; ++pos) {
      kind = kOskByteClasses.of[static_cast<std::uint8_t>(data[pos])];
      if (kind == 0) break;
      if (kind == 2) {
        if (sawComma) break;
        sawComma = true;
      }
    }
    bufPos_ = pos;
    if (pos >= len) {
      if (!Fill()) return Status::End;
      continue;
    }
    if (kind == 2) {
      // Two commas in a row: an empty value.
      offset = Position();
      text = {};
      ++bufPos_;
      ++valuesRead_;
      return Status::NotANumber;
    }
    break;
  }
  // A whole number with a separator after it inside the buffer is read as
  // it is scanned; it reads as ParseOskNumber reads it.
  if (bufLen_ - bufPos_ > kMaxOskValueLength) {
    const char* first = buf_.data() + bufPos_;
    const char* p = first;
    const bool negative = *p == '-';
    if (*p == '+' || negative) ++p;
    const char* digits = p;
    const char* const limit = first + kMaxOskValueLength + 1;
    std::uint64_t n = 0;
    for (unsigned d; p < limit && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) {
      n = n * 10 + d;
    }
    if (p > digits && p - digits <= 18 && IsSeparator(*p)) {
      const double v = static_cast<double>(static_cast<std::int64_t>(n));
      value = negative ? -v : v;
      offset = Position();
      text = std::string_view(first, static_cast<size_t>(p - first));
      bufPos_ += static_cast<size_t>(p - first);
      ++valuesRead_;
      return Status::Value;
    }
  }
  // The token runs to the next separator; make sure it is whole in the buffer.
  bool eof = false;
  for (;;) {
    size_t end = bufPos_;
    const size_t stop = std::min(bufLen_, bufPos_ + kMaxOskValueLength + 1);
    while (end < stop && !IsSeparator(buf_[end])) ++end;
    if (end - bufPos_ > kMaxOskValueLength) {
      offset = Position();
      text = std::string_view(buf_.data() + bufPos_, kMaxOskValueLength + 1);
      bufPos_ += kMaxOskValueLength + 1;
      ++valuesRead_;
      return Status::TooLong;
    }
    if (end < bufLen_ || eof) {
      offset = Position();
      const char* first = buf_.data() + bufPos_;
      const char* last = buf_.data() + end;
      text = std::string_view(first, static_cast<size_t>(last - first));
      bufPos_ = end;
      ++valuesRead_;
      return Parse(first, last, value);
    }
    // The token may continue in the next block; at the end of the file
    // it ends where the file does.
    if (!Fill()) eof = true;
  }
}

OskTokenizer::Status OskTokenizer::Next(double& value, std::int64_t& offset, std::string* text) {
  std::string_view view;
  const Status st = Next(value, offset, view);
  // The view points into the buffer, which later calls overwrite, hence the copy.
  if (text) text->assign(view);
  return st;
}

OskTokenizer::Status OskTokenizer::Parse(const char* first, const char* last, double& value) {
  return ParseOskNumber(first, last, value);
}

OskTokenizer::Status ParseOskNumber(const char* first, const char* last, double& value) {
  using Status = OskTokenizer::Status;
  if (first == last) return Status::NotANumber;
  // One plus sign is allowed before the number, and nothing else.
  if (*first == '+') {
    ++first;
    if (first == last || *first == '+' || *first == '-') return Status::NotANumber;
  }
  // A whole number of up to 18 digits fits 64 bits, and its conversion to
  // a double rounds as the general parser does; "-0" stays a negative zero.
  {
    const bool negative = *first == '-';
    const char* p = first + (negative ? 1 : 0);
    const std::ptrdiff_t digits = last - p;
    if (digits >= 1 && digits <= 18) {
      std::int64_t n = 0;
      for (; p != last; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
        // A point or exponent leaves p short of last, and the general parser then starts again
        // from first.
        if (d > 9) break;
        n = n * 10 + static_cast<std::int64_t>(d);
      }
      if (p == last) {
        const double v = static_cast<double>(n);
        value = negative ? -v : v;
        return Status::Value;
      }
    }
  }
  double v = 0;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  // Tested before the range, so "1e999x" is not a number while "1e999" is out of range.
  if (ptr != last) return Status::NotANumber;
  if (ec == std::errc::result_out_of_range) return Status::OutOfRange;
  if (ec != std::errc()) return Status::NotANumber;
  // std::from_chars accepts "nan" and "inf" without an error, so they are caught here.
  if (!std::isfinite(v)) return Status::NotFinite;
  value = v;
  return Status::Value;
}

std::string OskStatusText(OskTokenizer::Status status) {
  switch (status) {
    case OskTokenizer::Status::NotFinite:
      return "is not a finite number";
    case OskTokenizer::Status::OutOfRange:
      return "is out of range (beyond the largest number)";
    case OskTokenizer::Status::TooLong:
      return "is longer than " + std::to_string(kMaxOskValueLength) + " characters";
    case OskTokenizer::Status::Value:
    case OskTokenizer::Status::End:
    case OskTokenizer::Status::NotANumber:
      break;
  }
  return "is not a number";
}

namespace {

// Both bounds are inclusive, and one rule can cover a run of values.
struct FieldRule {
  int first, last;  // values of the record
  const char* name;
  double min, max;
};

constexpr FieldRule kSequenceFlags{6, 6, "sequence flags", 0, 3};
constexpr FieldRule kEntryFields[] = {
    {7, 7, "sequence count", 0, 16383},
    {8, 8, "packet length", 0, 65535 + 7},
    {9, 9, "lander time", -2147483648.0, 2147483647.0},
    {10, kOskRecordValues, "packet word", kOskPacketWordMin, kOskPacketWordMax},
};

static_assert(kEntryFields[3].min <= -9999 && kEntryFields[3].max >= 9999 &&
                  kOskSkippableDigits == 4,
              "a whole number of kOskSkippableDigits digits fits a packet word");

std::string RangeText(const FieldRule& r) {
  // Going through an integer prints 16383 and not 16383.000000.
  const auto whole = [](double x) { return std::to_string(static_cast<std::int64_t>(x)); };
  return whole(r.min) + ".." + whole(r.max);
}

// Every field's range lies inside 32 bits, so a value in range is whole
// when it survives the round trip through a 32-bit integer.
static_assert(std::all_of(std::begin(kEntryFields), std::end(kEntryFields),
                          [](const FieldRule& r) {
                            return r.min >= -2147483648.0 && r.max <= 2147483647.0;
                          }) &&
              kSequenceFlags.min >= 0 && kSequenceFlags.max <= 3);
inline bool Fits(const FieldRule& r, double v) {
  return v >= r.min && v <= r.max && static_cast<double>(static_cast<std::int32_t>(v)) == v;
}

#if defined(TAVIRON_FITS_V3)
// As the loop in Check, four values at a time, on the machines with AVX2;
// the values from `k` on that are left over are not looked at.
__attribute__((target("arch=x86-64-v3"))) bool AllFitV3(const FieldRule& r, const double* v,
                                                        int& k) {
  const __m256d lo = _mm256_set1_pd(r.min), hi = _mm256_set1_pd(r.max);
  __m256d bad = _mm256_setzero_pd();
  for (; k + 3 <= r.last; k += 4) {
    const __m256d x = _mm256_loadu_pd(v + k);
    const __m256d held = _mm256_min_pd(_mm256_max_pd(x, lo), hi);
    bad = _mm256_or_pd(
        bad, _mm256_cmp_pd(_mm256_cvtepi32_pd(_mm256_cvttpd_epi32(held)), x, _CMP_NEQ_UQ));
  }
  return _mm256_movemask_pd(bad) == 0;
}
#endif

std::optional<OskFieldFault> Check(const FieldRule& r, const std::vector<double>& values) {
  // The whole range first, two values at a time (four with AVX2) and
  // without a branch per value; the value that does not fit is looked for
  // only when one does not.  A value fits when it equals itself held to
  // the range (the bounds are whole) and cut to a whole number.
  const double* const v = values.data();
  if (r.first == r.last) {
    if (Fits(r, v[r.first])) return std::nullopt;
    return OskFieldFault{r.first, r.name, RangeText(r)};
  }
  int k = r.first;
  bool all = true;
#if defined(TAVIRON_FITS_V3)
  if (__builtin_cpu_supports("x86-64-v3")) all = AllFitV3(r, v, k);
#endif
#if defined(__SSE2__)
  const __m128d lo = _mm_set1_pd(r.min), hi = _mm_set1_pd(r.max);
  __m128d bad = _mm_setzero_pd();
  for (; k + 1 <= r.last; k += 2) {
    const __m128d x = _mm_loadu_pd(v + k);
    const __m128d held = _mm_min_pd(_mm_max_pd(x, lo), hi);  // not a number: the lower bound
    bad = _mm_or_pd(bad, _mm_cmpneq_pd(_mm_cvtepi32_pd(_mm_cvttpd_epi32(held)), x));
  }
  all = all && _mm_movemask_pd(bad) == 0;
#endif
  for (; k <= r.last; ++k) all = all && Fits(r, v[k]);
  if (all) return std::nullopt;
  for (int k = r.first; k <= r.last; ++k) {
    if (!Fits(r, v[k])) return OskFieldFault{k, r.name, RangeText(r)};
  }
  return std::nullopt;
}

// The same for only the values of the range whose bit is set in
// `checked`, in order.
std::optional<OskFieldFault> CheckMarked(const FieldRule& r, const std::vector<double>& values,
                                         const std::uint64_t* checked) {
  // All of them first without a branch per value (held to the range, as
  // in Check); the one that does not fit is looked for only when one does
  // not.
  const double* const v = values.data();
  std::uint64_t marked[3];
  bool bad = false;
  for (int w = r.first / 64; w <= r.last / 64; ++w) {
    std::uint64_t bits = checked[w];
    if (w == r.first / 64) bits &= ~std::uint64_t{0} << (r.first % 64);
    if (w == r.last / 64 && r.last % 64 != 63) bits &= (std::uint64_t{2} << (r.last % 64)) - 1;
    marked[w] = bits;
    for (; bits != 0; bits &= bits - 1) {
      const double x = v[64 * w + std::countr_zero(bits)];
      const double held = std::min(std::max(x, r.min), r.max);
      bad |= static_cast<double>(static_cast<std::int32_t>(held)) != x;
    }
  }
  if (!bad) return std::nullopt;
  for (int w = r.first / 64; w <= r.last / 64; ++w) {
    for (std::uint64_t bits = marked[w]; bits != 0; bits &= bits - 1) {
      const int k = 64 * w + std::countr_zero(bits);
      if (!Fits(r, v[k])) return OskFieldFault{k, r.name, RangeText(r)};
    }
  }
  return std::nullopt;
}

constexpr const FieldRule& kPacketWords = kEntryFields[3];
static_assert(kEntryFields[3].last == kOskRecordValues && kOskRecordValues < 3 * 64 &&
              kEntryFields[3].last / 64 < 3);

std::optional<OskFieldFault> CheckFields(const std::vector<double>& values, PacketKind kind,
                                         OskEntryFields& out, const std::uint64_t* checked) {
  out = OskEntryFields{};
  if (kind == PacketKind::Empty || kind == PacketKind::Unknown) return std::nullopt;
  if (values.size() < kOskRecordValuesPlusOne) return OskFieldFault{1, "record", "136 values"};
  // A field of one value is looked at here, without a call for it.
  const auto fitsOne = [&values](const FieldRule& r) { return Fits(r, values[r.first]); };
  for (const FieldRule& r : kEntryFields) {
    if (r.first == r.last && fitsOne(r)) continue;
    auto fault =
        checked && &r == &kPacketWords ? CheckMarked(r, values, checked) : Check(r, values);
    if (fault) return fault;
  }
  const bool science = ListOf(kind) == ListId::Science;
  if (science) {
    if (!fitsOne(kSequenceFlags)) return Check(kSequenceFlags, values);
    out.sequenceFlags = static_cast<std::uint8_t>(values[6]);
  }
  out.sequenceCount = static_cast<std::int32_t>(values[7]);
  out.packetLength = static_cast<std::int32_t>(values[8]);
  out.landerTime = static_cast<std::int32_t>(values[9]);
  return std::nullopt;
}

}  // namespace

std::optional<OskFieldFault> CheckOskRecordFields(const std::vector<double>& values,
                                                  PacketKind kind, OskEntryFields& out) {
  return CheckFields(values, kind, out, nullptr);
}

std::optional<OskFieldFault> CheckOskRecordFields(const std::vector<double>& values,
                                                  PacketKind kind, OskEntryFields& out,
                                                  const std::uint64_t* checked) {
  return CheckFields(values, kind, out, checked);
}

bool ReadOskRecord(const std::string& path, const std::vector<std::int64_t>& recordOffsets,
                   std::int64_t n, std::vector<OskValue>& out) {
  OskTokenizer tok(path, size_t{1} << 14);
  return ReadOskRecord(tok, recordOffsets, n, out);
}

bool ReadOskRecord(OskTokenizer& tok, const std::vector<std::int64_t>& recordOffsets,
                   std::int64_t n, std::vector<OskValue>& out) {
  // Filled with zeros and empty texts up front, so the early exits below leave missing values in
  // that form.
  out.assign(kOskRecordValuesPlusOne, OskValue{});
  if (!tok.IsOpen()) return false;
  if (n >= 0 && n < static_cast<std::int64_t>(recordOffsets.size())) {
    tok.Seek(recordOffsets[static_cast<size_t>(n)]);
  } else {
    // No index: skip the records before n.
    double v;
    std::int64_t off;
    // The header is record 0, so record 2 lies 272 values in. Counting begins at the tokenizer's
    // present position, so this path needs one still at the start of the file.
    for (std::int64_t k = 0; k < n * 136; ++k) {
      if (tok.Next(v, off) == OskTokenizer::Status::End) return true;
    }
  }
  for (int k = 1; k <= 136; ++k) {
    double v = 0;
    std::int64_t off = 0;
    std::string text;
    const auto st = tok.Next(v, off, &text);
    if (st == OskTokenizer::Status::End) break;
    // A value that cannot be read counts as 0 but keeps its text.
    out[static_cast<size_t>(k)].value = st == OskTokenizer::Status::Value ? v : 0;
    out[static_cast<size_t>(k)].text = std::move(text);
  }
  return true;
}

std::uint16_t OskWordForByte(const std::vector<OskValue>& record, int f) {
  // Division rounds toward zero, so without this test f = -1 would read value 9.
  if (f < 0) return 0;
  const int index = f / 2 + 9;
  if (index < 1 || index >= static_cast<int>(record.size()) || index > 136) return 0;
  double v = record[static_cast<size_t>(index)].value;
  if (v < 0) v += 65536;
  // Written as a negation so that NaN gives 0 too.
  if (!(v >= 0 && v <= 65535)) return 0;
  return static_cast<std::uint16_t>(static_cast<std::int64_t>(v));
}

// With f = 6 the word is value 12; if that is -2 it stands for 65534, so byte 6 is 255 and byte 7
// is 254.
std::uint8_t OskPacketByte(const std::vector<OskValue>& record, int f) {
  const std::uint16_t w = OskWordForByte(record, f);
  return (f % 2 == 0) ? static_cast<std::uint8_t>(w / 256) : static_cast<std::uint8_t>(w % 256);
}

}  // namespace taviron
