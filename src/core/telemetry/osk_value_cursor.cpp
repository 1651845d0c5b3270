#include "core/telemetry/osk_value_cursor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

namespace taviron {

namespace {

// Bytes past a window's start that the fast path may look at: the window
// and, for a value that starts at its end, a sign, sixteen digits and the
// byte after them.
constexpr std::ptrdiff_t kWindowMargin = 64 + 32;

// The most digits of a value read from the masks of its window.
constexpr int kPlainDigits = 8;
static_assert(kOskSkippableDigits < kPlainDigits);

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
// for a comma, `digits` for a decimal digit, `minus` for a minus sign.
struct WindowBits {
  std::uint64_t separators = 0, commas = 0, digits = 0, minus = 0;
};
// The window loops are built twice on x86-64 with GCC: for the machines
// with AVX2 and BMI (32 bytes compared at once, bit counts and bit picks in
// one instruction each) and for all others; the cursor picks one when it is
// made.  The loops take the masks of a window from their instruction set.
struct BaseIsa {
  // The low bits of `x` put at the set bits of `mask`, lowest first; and
  // the bits of `x` at the set bits of `mask` gathered at the low end.
  static inline std::uint64_t Deposit(std::uint64_t x, std::uint64_t mask) {
    std::uint64_t r = 0;
    for (; mask != 0 && x != 0; mask &= mask - 1, x >>= 1) r |= (x & 1) ? mask & (0 - mask) : 0;
    return r;
  }
  static inline std::uint64_t Extract(std::uint64_t x, std::uint64_t mask) {
    std::uint64_t r = 0;
    for (int i = 0; mask != 0; mask &= mask - 1, ++i) {
      r |= std::uint64_t{(x & mask & (0 - mask)) != 0} << i;
    }
    return r;
  }
  static inline __attribute__((always_inline)) WindowBits Masks(const char* p) {
    WindowBits b;
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i comma = _mm_cmpeq_epi8(x, _mm_set1_epi8(','));
      const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')),
                                                      _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')),
                                                      _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'))));
      const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                          _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
      const __m128i minus = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
      const auto bits = [k](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m)))
               << (16 * k);
      };
      b.separators |= bits(_mm_or_si128(comma, blank));
      b.commas |= bits(comma);
      b.digits |= bits(digit);
      b.minus |= bits(minus);
    }
#else
    for (int k = 0; k < 64; ++k) {
      const char ch = p[k];
      const std::uint8_t c = kOskByteClasses.of[static_cast<std::uint8_t>(ch)];
      b.separators |= std::uint64_t{c != 0} << k;
      b.commas |= std::uint64_t{c == 2} << k;
      b.digits |= std::uint64_t{ch >= '0' && ch <= '9'} << k;
      b.minus |= std::uint64_t{ch == '-'} << k;
    }
#endif
    return b;
  }
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TAVIRON_OSK_V3 1
#define TAVIRON_V3_TARGET __attribute__((target("arch=x86-64-v3")))
struct V3Isa {
  static TAVIRON_V3_TARGET inline std::uint64_t Deposit(std::uint64_t x, std::uint64_t mask) {
    return _pdep_u64(x, mask);
  }
  static TAVIRON_V3_TARGET inline std::uint64_t Extract(std::uint64_t x, std::uint64_t mask) {
    return _pext_u64(x, mask);
  }
  // Left to the compiler to inline: only a loop built for the same
  // instruction set may take it in.
  static TAVIRON_V3_TARGET WindowBits Masks(const char* p) {
    // A separator equals the entry of its low half-byte: ' ' 0x20,
    // '\t' 0x09, '\n' 0x0A, ',' 0x2C and '\r' 0x0D differ there; any other
    // byte differs from its entry, a zero where no separator ends so (bytes
    // from 0x80 on meet a zero too).
    const __m256i table =
        _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, ',', '\r', 0, 0,  //
                         ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, ',', '\r', 0, 0);
    WindowBits b;
    for (int k = 0; k < 2; ++k) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      const __m256i separator = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, x), x);
      const __m256i comma = _mm256_cmpeq_epi8(x, _mm256_set1_epi8(','));
      // A digit moved to the bottom of the signed bytes: '0'..'9' become
      // -128..-119, every other byte more.
      const __m256i digit =
          _mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + 10),
                            _mm256_add_epi8(x, _mm256_set1_epi8(static_cast<char>(128 - '0'))));
      const __m256i minus = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('-'));
      const int at = 32 * k;
      b.separators |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(separator))}
                      << at;
      b.commas |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(comma))} << at;
      b.digits |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(digit))} << at;
      b.minus |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(minus))} << at;
    }
    return b;
  }
};

// Whether the machine runs the loops built for AVX2 and BMI, and runs them
// fast: the first two Zen generations have the bit deposits and extracts
// but take tens of cycles for each, more than the plain loop saves.
bool V3Runs() {
  static const bool runs = __builtin_cpu_supports("x86-64-v3") > 0 && !__builtin_cpu_is("znver1") &&
                           !__builtin_cpu_is("znver2");
  return runs;
}
#endif

inline __attribute__((always_inline)) int Population(std::uint64_t x) { return std::popcount(x); }

// Five digits as a number whose bytes, from the highest, are the digits in
// file order: two such keys of five digits compare as the numbers they
// spell.  `Load8(q)` holds the digits from its lowest byte on.
inline std::uint64_t FiveDigitKey(std::uint64_t bytes) { return __builtin_bswap64(bytes) >> 24; }
constexpr std::uint64_t FiveDigitKeyOf(std::int64_t v) {
  std::uint64_t key = 0;
  for (std::int64_t k = 0, p = 10000; k < 5; ++k, p /= 10) key = key << 8 | ('0' + v / p % 10);
  return key;
}
// The largest five-digit values, without and with a minus sign, that fit a
// packet word.
static_assert(kOskPacketWordMax >= 10000 && kOskPacketWordMax <= 99999 &&
              -std::int64_t{kOskPacketWordMin} >= 10000 &&
              -std::int64_t{kOskPacketWordMin} <= 99999);
constexpr std::uint64_t kMostFiveDigits[2] = {FiveDigitKeyOf(kOskPacketWordMax),
                                              FiveDigitKeyOf(-std::int64_t{kOskPacketWordMin})};

// The highest set bit of `x` at or below bit `i`, alone; 0 when none.
inline std::uint64_t HighestAtOrBelow(std::uint64_t x, int i) {
  const std::uint64_t below = x & ((std::uint64_t{2} << i) - 1);  // bit 63: all bits
  return below == 0 ? 0 : std::uint64_t{1} << (63 - std::countl_zero(below));
}

// The number of `n` digits with a sign, as the tokenizer reads it (a minus
// zero included).  The sign goes to the sign bit without a branch: signs
// come in no order a branch could learn.  (n is below 2^54: the signed
// conversion is exact and needs no test.)
inline __attribute__((always_inline)) double SignedValue(std::uint64_t n, bool negative) {
#if defined(__SSE2__)
  // The sign joins in the vector registers, where the number is made: the
  // number need not go to the integer registers and back.
  const __m128d sign =
      _mm_castsi128_pd(_mm_cvtsi64_si128(static_cast<long long>(std::uint64_t{negative} << 63)));
  return _mm_cvtsd_f64(
      _mm_or_pd(_mm_set_sd(static_cast<double>(static_cast<std::int64_t>(n))), sign));
#else
  return std::bit_cast<double>(
      std::bit_cast<std::uint64_t>(static_cast<double>(static_cast<std::int64_t>(n))) |
      (std::uint64_t{negative} << 63));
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
  if (kOskByteClasses.of[static_cast<std::uint8_t>(q[len])] == 0) return false;  // not plain
  value = SignedValue(n, negative);
  end = q + len;
  return true;
}

// The plain value whose `len` (1..kPlainDigits) digits start at `q`, known
// from the masks of its window.
inline __attribute__((always_inline)) double PlainDigits(const char* q, int len, bool negative) {
  return SignedValue(DigitsValue(Load8(q) ^ 0x3030303030303030ULL, len), negative);
}

}  // namespace

OskValueCursor::OskValueCursor(const PositionedFile& file, size_t blockBytes, bool baseLoops)
    : file_(file),
      tokenizer_(file, size_t{1} << 14),
      blockBytes_(std::max<size_t>(blockBytes, 4 * kWindowMargin)) {
  buf_.resize(blockBytes_);
  base_ = end_ = window_ = next_ = lastEnd_ = buf_.data();
#if defined(TAVIRON_OSK_V3)
  v3_ = V3Runs() && !baseLoops;
#else
  (void)baseLoops;
#endif
}

void OskValueCursor::Fill(std::int64_t offset) {
  const std::int64_t n =
      std::clamp<std::int64_t>(file_.Size() - offset, 0, static_cast<std::int64_t>(blockBytes_));
  file_.Read(offset, reinterpret_cast<std::uint8_t*>(buf_.data()), n);
  base_ = buf_.data();
  blockStart_ = offset;
  blockEnd_ = offset + n;
  end_ = base_ + std::max<std::int64_t>(n - kWindowMargin, 0);
}

void OskValueCursor::Resume(std::int64_t offset, bool afterSeparator) {
  if (offset < blockStart_ || offset > blockEnd_ ||
      (offset + kWindowMargin > blockEnd_ && blockEnd_ < file_.Size())) {
    Fill(offset);
  }
  next_ = lastEnd_ = At(offset);
  lastStart_ = nullptr;
  starts_ = 0;
  separatorBefore_ = afterSeparator ? 1 : 0;
  commaBefore_ = 0;
}

void OskValueCursor::Seek(std::int64_t offset) { Resume(offset, true); }

void OskValueCursor::Seek(std::int64_t offset, const std::uint8_t* bytes, std::int64_t blockStart,
                          std::int64_t n) {
  base_ = reinterpret_cast<const char*>(bytes);
  blockStart_ = blockStart;
  blockEnd_ = blockStart + n;
  end_ = base_ + std::max<std::int64_t>(n - kWindowMargin, 0);
  Resume(offset, true);
}

template <class Isa>
inline __attribute__((always_inline)) bool OskValueCursor::NextWindowOn() {
  for (;;) {
    if (next_ >= end_) {
      if (blockEnd_ >= file_.Size()) return false;
      // The next block holds the next window and the end of the last value.
      const std::int64_t nextAt = OffsetOf(next_);
      const std::int64_t lastAt = OffsetOf(LastEnd());
      Fill(std::min(nextAt, lastAt));
      lastEnd_ = At(lastAt);
      lastStart_ = nullptr;
      // After a long run of blanks the next window may still lie beyond
      // the block: the tokenizer reads on from the last value.
      if (nextAt >= OffsetOf(end_)) return false;
      next_ = At(nextAt);
    }
    const WindowBits b = Isa::Masks(next_);
    // Each comma's carry runs through the blanks after it to the next
    // byte that is no blank: a comma there is a second comma between two
    // values, an empty value, which the tokenizer names.
    const std::uint64_t blanks = b.separators & ~b.commas;
    const std::uint64_t sum = blanks + ((b.commas << 1) | commaBefore_);
    if (sum & ~blanks & b.commas) return false;
    commaBefore_ = (b.commas >> 63) | (sum < blanks ? 1 : 0);
    std::uint64_t starts = ~b.separators & ((b.separators << 1) | separatorBefore_);
    window_ = next_;
    // A value that runs on past the window is left to the next window,
    // which then starts with it: the window ends at its last separator.
    std::uint64_t own = ~std::uint64_t{0};
    if (b.separators != 0 && (b.separators >> 63) == 0) {
      const int lastSeparator = 63 - std::countl_zero(b.separators);
      own = (std::uint64_t{2} << lastSeparator) - 1;
      next_ += lastSeparator + 1;
      separatorBefore_ = 1;
      commaBefore_ = 0;  // the run of separators ends inside the window
    } else {
      next_ += 64;
      separatorBefore_ = b.separators >> 63;
    }
    const std::uint64_t allStarts = starts;
    starts &= own;
    if (starts == 0) continue;
    starts_ = starts;
    // Plain values: a minus sign at the start before a digit, then only
    // digits, at most eight, and a separator inside the window.  Small
    // ones: plain with at most kOskSkippableDigits digits.  A byte that is
    // neither, or a run of too many digits, rules out the value it stands
    // in: the last start at or before it (none for the bytes of a value
    // that started in an earlier window, which that window left out).
    const std::uint64_t signs = b.minus & allStarts & (b.digits >> 1);
    std::uint64_t plain = starts;
    if (own == ~std::uint64_t{0} && (b.separators >> 63) == 0) {
      plain &= ~HighestAtOrBelow(starts, 63);  // it may run on past the window
    }
    for (std::uint64_t x = ~b.separators & ~b.digits & ~signs & own; x != 0; x &= x - 1) {
      plain &= ~HighestAtOrBelow(starts, std::countr_zero(x));
    }
    // A plain value of five digits is small too when it fits a packet
    // word: its digits, at most those of the word's bounds.  Of a run of
    // exactly five digits (its last digit is the first bit of `run` and no
    // digit follows) the first digit must then follow the value's start or
    // sign; when the value is not plain, small does not hold it anyway.
    // `run`: the last digit of each five digits in a row.
    static_assert(kOskSkippableDigits == 4 && kPlainDigits == 8);
    const std::uint64_t two = b.digits & (b.digits << 1), four = two & (two << 2);
    std::uint64_t run = four & (b.digits << 4);
    const std::uint64_t fives = run & ~(run << 1) & ~(b.digits >> 1) & own;
    const std::uint64_t negative = signs << 5;  // at the last digit
    std::uint64_t fit = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (std::uint64_t x = fives; x != 0; x &= x - 1) {
        const int at = std::countr_zero(x);
        const bool fits =
            FiveDigitKey(Load8(window_ + at - 4)) <= kMostFiveDigits[(negative >> at) & 1];
        fit |= fits ? x & (0 - x) : 0;
      }
    }
    std::uint64_t small = plain;
    for (std::uint64_t x = run & own & ~fit; x != 0; x &= x - 1) {
      small &= ~HighestAtOrBelow(starts, std::countr_zero(x));
    }
    run &= run << 4;  // nine digits in a row: five, and five that end four bytes before
    for (std::uint64_t x = run & own; x != 0; x &= x - 1) {
      plain &= ~HighestAtOrBelow(starts, std::countr_zero(x));
    }
    small_ = small;
    plain_ = plain;
    separators_ = b.separators;
    minus_ = b.minus;
    return true;
  }
}

const char* OskValueCursor::LastEnd() const {
  if (!lastStart_) return lastEnd_;
  const char* p = lastStart_;
  const char* const stop = base_ + (blockEnd_ - blockStart_);
  while (p < stop && kOskByteClasses.of[static_cast<std::uint8_t>(*p)] == 0) ++p;
  return p;
}

bool OskValueCursor::NextSlowly(double& value, std::int64_t& offset) {
  tokenizer_.Seek(OffsetOf(LastEnd()));
  std::string_view text;
  status_ = tokenizer_.Next(value, offset, text);
  Resume(tokenizer_.Position(), false);
  lastStart_ = nullptr;
  return status_ == OskTokenizer::Status::Value;
}

template <class Isa>
inline __attribute__((always_inline)) bool OskValueCursor::NextValuesOn(double* values, int count,
                                                                        const std::uint64_t* wanted,
                                                                        std::int64_t& offset,
                                                                        std::uint64_t* unsure) {
  std::fill(unsure, unsure + (count + 63) / 64, 0);
  // The window's state in registers while its values are read.
  const char* window = window_;
  std::uint64_t starts = starts_;
  std::uint64_t small = small_;
  const auto save = [&] {
    window_ = window;
    starts_ = starts;
    small_ = small;
  };
  const auto load = [&] {
    window = window_;
    starts = starts_;
    small = small_;
  };
  for (int k = 0; k < count;) {
    if (starts == 0) {
      save();
      const bool more = NextWindowOn<Isa>();
      load();
      if (!more) starts = 0;
    }
    if (starts != 0) {
      // The window's next n values at once: those wanted or not small are
      // read, in file order, the others passed over.  Value indexes and
      // start bits are turned into each other by bit deposits and
      // extracts.
      const int inWindow = Population(starts);
      const int n = std::min(inWindow, count - k);
      const std::uint64_t firstN = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
      const int w = k >> 6, sh = k & 63;
      std::uint64_t want = wanted[w] >> sh;
      if (sh != 0 && k + 64 - sh < count) want |= wanted[w + 1] << (64 - sh);
      const std::uint64_t these = n == inWindow ? starts : Isa::Deposit(firstN, starts);
      const std::uint64_t big = these & ~small;
      const std::uint64_t read = Isa::Deposit(want & firstN, starts) | big;
      if (k == 0) offset = OffsetOf(window + std::countr_zero(these));
      if (read == 0) {
        // All n passed over: the tokenizer would go on after the last.
        lastStart_ = window + (63 - std::countl_zero(these));
        starts &= ~these;
        small &= starts;
        k += n;
        continue;
      }
      std::uint64_t failed = 0;  // the start bit of a value that is not plain
      for (std::uint64_t r = read; r != 0; r &= r - 1) {
        const int at = std::countr_zero(r);
        const std::uint64_t bit = r & (0 - r);
        const int index = Population(starts & (bit - 1));
        if ((plain_ & bit) != 0) {
          const std::uint64_t negative = (minus_ >> at) & 1;
          const int q = at + static_cast<int>(negative);
          const int e = std::countr_zero(separators_ & (~std::uint64_t{0} << q));
          values[k + index] = PlainDigits(window + q, e - q, negative != 0);
        } else if (const char* end; !PlainValue(window + at, values[k + index], end)) {
          failed = bit;
          break;
        }
      }
      // The values dealt with: all n, or those before the one not plain.
      // The tokenizer would go on after the last of them, read or not.
      const std::uint64_t done = failed == 0 ? these : these & (failed - 1);
      if (done != 0) {
        lastStart_ = window + (63 - std::countl_zero(done));
        const std::uint64_t bigValues = Isa::Extract(big & done, starts);
        unsure[w] |= bigValues << sh;
        if (sh != 0 && w + 1 < (count + 63) / 64) unsure[w + 1] |= bigValues >> (64 - sh);
        const int doneCount = Population(done);
        starts &= ~done;
        small &= starts;
        k += doneCount;
      }
      if (failed == 0) continue;
    }
    save();
    std::int64_t at;
    const bool ok = NextSlowly(values[k], at);
    load();
    if (!ok) return false;
    if (k == 0) offset = at;
    unsure[k >> 6] |= std::uint64_t{1} << (k & 63);
    ++k;
  }
  save();
  return true;
}

namespace {

template <class Isa>
inline __attribute__((always_inline)) std::int64_t CountStartsOn(const std::uint8_t* b,
                                                                 std::int64_t n,
                                                                 std::uint64_t& before) {
  std::int64_t starts = 0;
  for (std::int64_t i = 0; i + 64 <= n; i += 64) {
    const std::uint64_t sep = Isa::Masks(reinterpret_cast<const char*>(b + i)).separators;
    starts += std::popcount(~sep & ((sep << 1) | before));
    before = sep >> 63;
  }
  return starts;
}

std::int64_t CountStarts(const std::uint8_t* b, std::int64_t n, std::uint64_t& before) {
  return CountStartsOn<BaseIsa>(b, n, before);
}

#if defined(TAVIRON_OSK_V3)
TAVIRON_V3_TARGET std::int64_t CountStartsV3(const std::uint8_t* b, std::int64_t n,
                                             std::uint64_t& before) {
  return CountStartsOn<V3Isa>(b, n, before);
}
#endif

}  // namespace

std::int64_t CountOskValueStarts(const std::uint8_t* b, std::int64_t n, std::uint64_t& before) {
#if defined(TAVIRON_OSK_V3)
  if (V3Runs()) return CountStartsV3(b, n, before);
#endif
  return CountStarts(b, n, before);
}

// The loops built for each instruction set.
struct OskValueCursorLoops {
  static bool NextValues(OskValueCursor& c, double* values, int count, const std::uint64_t* wanted,
                         std::int64_t& offset, std::uint64_t* unsure) {
    return c.NextValuesOn<BaseIsa>(values, count, wanted, offset, unsure);
  }
#if defined(TAVIRON_OSK_V3)
  static TAVIRON_V3_TARGET bool NextValuesV3(OskValueCursor& c, double* values, int count,
                                             const std::uint64_t* wanted, std::int64_t& offset,
                                             std::uint64_t* unsure) {
    return c.NextValuesOn<V3Isa>(values, count, wanted, offset, unsure);
  }
#endif
};

bool OskValueCursor::NextValues(double* values, int count, const std::uint64_t* wanted,
                                std::int64_t& offset, std::uint64_t* unsure) {
#if defined(TAVIRON_OSK_V3)
  if (v3_) return OskValueCursorLoops::NextValuesV3(*this, values, count, wanted, offset, unsure);
#endif
  return OskValueCursorLoops::NextValues(*this, values, count, wanted, offset, unsure);
}

bool OskValueCursor::NextValues(double* values, int count, const std::uint64_t* wanted,
                                std::int64_t& offset) {
  // The values passed over are left as they stand: as 0.
  std::fill(values, values + count, 0.0);
  constexpr int kPart = 256;
  std::uint64_t unsure[kPart / 64];
  for (int k = 0; k < count; k += kPart) {
    std::int64_t at = 0;
    if (!NextValues(values + k, std::min(count - k, kPart), wanted + k / 64, k == 0 ? offset : at,
                    unsure)) {
      return false;
    }
  }
  return true;
}

bool OskValueCursor::NextValues(double* values, int count, std::int64_t& offset) {
  static constexpr std::uint64_t kAll[4] = {~0ULL, ~0ULL, ~0ULL, ~0ULL};
  for (int k = 0; k < count; k += 192) {
    std::int64_t at;
    if (!NextValues(values + k, std::min(count - k, 192), kAll, at)) return false;
    if (k == 0) offset = at;
  }
  return true;
}

bool OskValueCursor::Skip(std::int64_t count) {
  static constexpr std::uint64_t kNone[4] = {};
  double v[192];
  std::uint64_t unsure[3];
  std::int64_t at;
  for (; count > 0; count -= 192) {
    if (!NextValues(v, static_cast<int>(std::min<std::int64_t>(count, 192)), kNone, at, unsure)) {
      return false;
    }
  }
  return true;
}

}  // namespace taviron
