#include "core/telemetry/osk_value_cursor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taviron {

namespace {

// Bytes past a window's start that the fast path may look at: the window
// and, for a value that starts at its end, a sign, sixteen digits and the
// byte after them.
constexpr std::ptrdiff_t kWindowMargin = 64 + 32;

// 1 for a blank, 2 for a comma, 0 for a byte of a value (as the tokenizer
// classes them).
struct ByteClasses {
  std::uint8_t of[256] = {};
  constexpr ByteClasses() {
    for (const char c : {' ', '\t', '\r', '\n'}) of[static_cast<std::uint8_t>(c)] = 1;
    of[static_cast<std::uint8_t>(',')] = 2;
  }
};
constexpr ByteClasses kClasses;

constexpr std::uint64_t kPowersOfTen[9] = {1,      10,      100,      1000,     10000,
                                           100000, 1000000, 10000000, 100000000};

// Eight bytes in file order, the first one lowest.
inline std::uint64_t Load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// How many of the eight bytes of `w` from the lowest on are decimal digits
// (0..8); `t` receives the bytes as digit values.
inline __attribute__((always_inline)) int DigitRun(std::uint64_t w, std::uint64_t& t) {
  t = w ^ 0x3030303030303030ULL;  // a digit becomes 0..9, any other byte more
  const std::uint64_t notDigit =
      (((t & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | t) & 0x8080808080808080ULL;
  return notDigit == 0 ? 8 : std::countr_zero(notDigit) >> 3;
}

// The number the first `len` (1..8) digit values of `t` spell.
inline __attribute__((always_inline)) std::uint64_t DigitsValue(std::uint64_t t, int len) {
  std::uint64_t v = t << (8 * (8 - len));  // leading zeros before the digits
  v = (v * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// One bit per byte of p[0..63]: `separators` for a blank or comma, `commas`
// for a comma.
inline __attribute__((always_inline)) void WindowMasks(const char* p, std::uint64_t& separators,
                                                       std::uint64_t& commas) {
#if defined(__SSE2__)
  std::uint64_t sep = 0, com = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i comma = _mm_cmpeq_epi8(x, _mm_set1_epi8(','));
    const __m128i blank = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))),
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')),
                     _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'))));
    sep |= static_cast<std::uint64_t>(
               static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_or_si128(comma, blank))))
           << (16 * k);
    com |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(comma)))
           << (16 * k);
  }
  separators = sep;
  commas = com;
#else
  separators = commas = 0;
  for (int k = 0; k < 64; ++k) {
    const std::uint8_t c = kClasses.of[static_cast<std::uint8_t>(p[k])];
    separators |= std::uint64_t{c != 0} << k;
    commas |= std::uint64_t{c == 2} << k;
  }
#endif
}

// The plain value that starts at `s`: an optional minus sign and 1 to 16
// digits before a separator.  It reads as the tokenizer reads it (a minus
// zero included); `end` receives the byte after it.  False for anything
// else.
inline __attribute__((always_inline)) bool PlainValue(const char* s, double& value,
                                                      const char*& end) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const bool negative = *s == '-';
  const char* const q = s + (negative ? 1 : 0);
  std::uint64_t t;
  int len = DigitRun(Load8(q), t);
  if (len == 0) return false;
  std::uint64_t n;
  if (len < 8) {
    n = DigitsValue(t, len);
  } else {
    std::uint64_t t2;
    const int more = DigitRun(Load8(q + 8), t2);
    if (more == 8) return false;
    n = DigitsValue(t, 8);
    if (more > 0) n = n * kPowersOfTen[more] + DigitsValue(t2, more);
    len += more;
  }
  if (kClasses.of[static_cast<std::uint8_t>(q[len])] == 0) return false;  // not plain
  const double v = static_cast<double>(n);
  value = negative ? -v : v;
  end = q + len;
  return true;
}

}  // namespace

OskValueCursor::OskValueCursor(const PositionedFile& file, size_t blockBytes)
    : file_(file),
      tokenizer_(file, size_t{1} << 14),
      blockBytes_(std::max<size_t>(blockBytes, 4 * kWindowMargin)) {
  buf_.resize(blockBytes_);
  end_ = window_ = next_ = lastEnd_ = buf_.data();
}

void OskValueCursor::Fill(std::int64_t offset) {
  const std::int64_t n =
      std::clamp<std::int64_t>(file_.Size() - offset, 0, static_cast<std::int64_t>(blockBytes_));
  file_.Read(offset, reinterpret_cast<std::uint8_t*>(buf_.data()), n);
  blockStart_ = offset;
  blockEnd_ = offset + n;
  end_ = buf_.data() + std::max<std::int64_t>(n - kWindowMargin, 0);
}

void OskValueCursor::Resume(std::int64_t offset, bool afterSeparator) {
  if (offset < blockStart_ || offset > blockEnd_ ||
      (offset + kWindowMargin > blockEnd_ && blockEnd_ < file_.Size())) {
    Fill(offset);
  }
  next_ = lastEnd_ = At(offset);
  starts_ = 0;
  separatorBefore_ = afterSeparator ? 1 : 0;
  commaBefore_ = 0;
}

void OskValueCursor::Seek(std::int64_t offset) { Resume(offset, true); }

bool OskValueCursor::NextWindow() {
  for (;;) {
    if (next_ >= end_) {
      if (blockEnd_ >= file_.Size()) return false;
      // The next block holds the next window and the end of the last value.
      const std::int64_t nextAt = OffsetOf(next_);
      const std::int64_t lastAt = OffsetOf(lastEnd_);
      Fill(std::min(nextAt, lastAt));
      next_ = At(nextAt);
      lastEnd_ = At(lastAt);
      if (next_ >= end_) return false;
    }
    std::uint64_t separators, commas;
    WindowMasks(next_, separators, commas);
    // Each comma's carry runs through the blanks after it to the next
    // byte that is no blank: a comma there is a second comma between two
    // values, an empty value, which the tokenizer names.
    const std::uint64_t blanks = separators & ~commas;
    const std::uint64_t sum = blanks + ((commas << 1) | commaBefore_);
    if (sum & ~blanks & commas) return false;
    commaBefore_ = (commas >> 63) | (sum < blanks ? 1 : 0);
    const std::uint64_t starts = ~separators & ((separators << 1) | separatorBefore_);
    separatorBefore_ = separators >> 63;
    window_ = next_;
    next_ += 64;
    if (starts != 0) {
      starts_ = starts;
      return true;
    }
  }
}

bool OskValueCursor::NextSlowly(double& value, std::int64_t& offset) {
  tokenizer_.Seek(OffsetOf(lastEnd_));
  std::string_view text;
  status_ = tokenizer_.Next(value, offset, text);
  Resume(tokenizer_.Position(), false);
  return status_ == OskTokenizer::Status::Value;
}

bool OskValueCursor::NextValues(double* values, int count, std::int64_t& offset) {
  // The window's state in registers while its values are read.
  const char* window = window_;
  std::uint64_t starts = starts_;
  const char* lastEnd = lastEnd_;
  for (int k = 0; k < count; ++k) {
    if (starts == 0) {
      lastEnd_ = lastEnd;
      const bool more = NextWindow();
      window = window_;
      starts = starts_;
      lastEnd = lastEnd_;
      if (!more) starts = 0;
    }
    if (starts != 0) {
      const char* const s = window + std::countr_zero(starts);
      const char* end;
      if (PlainValue(s, values[k], end)) {
        starts &= starts - 1;
        lastEnd = end;
        if (k == 0) offset = OffsetOf(s);
        continue;
      }
    }
    lastEnd_ = lastEnd;
    std::int64_t at;
    const bool ok = NextSlowly(values[k], at);
    window = window_;
    starts = starts_;
    lastEnd = lastEnd_;
    if (!ok) return false;
    if (k == 0) offset = at;
  }
  window_ = window;
  starts_ = starts;
  lastEnd_ = lastEnd;
  return true;
}

bool OskValueCursor::Skip(std::int64_t count) {
  double v[64];
  std::int64_t at;
  for (; count > 0; count -= 64) {
    if (!NextValues(v, static_cast<int>(std::min<std::int64_t>(count, 64)), at)) return false;
  }
  return true;
}

}  // namespace taviron
