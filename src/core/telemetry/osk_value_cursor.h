#pragma once

// Reads the values of an OSK file from a byte offset on, as OskTokenizer
// reads them, but fast where the text is plain.  The file is read a block
// at a time and looked at 64 bytes at a time: a mask of its separators
// gives where every value starts, so the values of a run of bytes are read
// side by side instead of one after the other.  A value that is a whole
// number of up to 16 digits with an optional minus sign is read straight
// from the block, eight digits at a time; every other value (decimals,
// exponents, a plus sign, an empty value between two commas, faults, the
// last bytes of the file) is read by the tokenizer itself, so each value
// reads as the tokenizer reads it.

#include <cstdint>
#include <vector>

#include "core/telemetry/osk_file.h"
#include "core/telemetry/positioned_file.h"

namespace taviron {

// The values that start in the whole 64-byte windows of b[0 .. n): at each
// byte that is no separator and follows one, or follows the byte before
// `b` when `before` is 1.  `before` becomes 1 when the last byte of the
// last window is a separator.  Bytes after the last whole window are not
// looked at.
std::int64_t CountOskValueStarts(const std::uint8_t* b, std::int64_t n, std::uint64_t& before);

class OskValueCursor {
 public:
  // `baseLoops`: the loops built for every x86-64 machine even where
  // faster ones could run (for tests that hold both to the tokenizer).
  explicit OskValueCursor(const PositionedFile& file, size_t blockBytes = size_t{1} << 18,
                          bool baseLoops = false);
  OskValueCursor(const OskValueCursor&) = delete;
  OskValueCursor& operator=(const OskValueCursor&) = delete;

  // Continues at a 0-based byte offset: the start of the values or a
  // separator, as for OskTokenizer::Seek.
  void Seek(std::int64_t offset);
  // The same, reading bytes [blockStart, blockStart + n) of the file from
  // `bytes` (which must hold them, unchanged, until the next Seek) and the
  // rest from the file; `offset` lies in the bytes lent.
  void Seek(std::int64_t offset, const std::uint8_t* bytes, std::int64_t blockStart,
            std::int64_t n);
  // The next `count` values into values[0 .. count - 1]; `offset` receives
  // the 0-based offset of the first one's first character.  False when a
  // value is no number or the values end first (LastStatus() says which).
  bool NextValues(double* values, int count, std::int64_t& offset);
  // The same, but only the values whose bit is set in `wanted` (bit k of
  // word k / 64 for values[k]) are sure to be read exactly: a value not
  // wanted that is a whole number of at most kOskSkippableDigits digits, or
  // of five within the packet word's range, may be passed over and reads as
  // 0 (it is a number that fits any packet word).  `offset` is set as
  // above, whether value 0 is wanted or not.
  bool NextValues(double* values, int count, const std::uint64_t* wanted, std::int64_t& offset);
  // The same, but a value passed over is left as it stands in `values`,
  // and bit k of unsure[k / 64] (`unsure` holds (count + 63) / 64 words)
  // is set for each value read that is not known to be such a small whole
  // number.  A value whose bit is clear was passed over or read as such a
  // number; a wanted value is always read.
  // On false the bits still hold for the values before the one that ends
  // the read.
  bool NextValues(double* values, int count, const std::uint64_t* wanted, std::int64_t& offset,
                  std::uint64_t* unsure);
  // Reads past the next `count` values; false as for NextValues.
  bool Skip(std::int64_t count);
  OskTokenizer::Status LastStatus() const { return status_; }

 private:
  // The next value read by the tokenizer, from the end of the last value.
  bool NextSlowly(double& value, std::int64_t& offset);
  // Where the last value read ends.
  const char* LastEnd() const;
  // Reads on at `offset`; `afterSeparator`: the byte before it is a
  // separator or the values start there.
  void Resume(std::int64_t offset, bool afterSeparator);
  friend struct OskValueCursorLoops;
  // The next window with a value start, false when the fast path cannot go
  // on there; and NextValues, with the masks of a window from the
  // instruction set `Isa`.
  template <class Isa>
  bool NextWindowOn();
  template <class Isa>
  bool NextValuesOn(double* values, int count, const std::uint64_t* wanted, std::int64_t& offset,
                    std::uint64_t* unsure);
  void Fill(std::int64_t offset);
  std::int64_t OffsetOf(const char* p) const {
    return blockStart_ + static_cast<std::int64_t>(p - base_);
  }
  const char* At(std::int64_t offset) const {
    return base_ + static_cast<std::ptrdiff_t>(offset - blockStart_);
  }

  const PositionedFile& file_;
  OskTokenizer tokenizer_;
  std::vector<char> buf_;
  // The block: `buf_`, or bytes of the file lent by the caller.
  const char* base_ = nullptr;
  size_t blockBytes_;
  // The block holds bytes [blockStart_, blockEnd_) of the file.
  std::int64_t blockStart_ = 0;
  std::int64_t blockEnd_ = 0;
  // Windows start before `end_`: the block holds every byte the fast path
  // may look at for the values that start in them.
  const char* end_ = nullptr;
  // The window whose value starts are being read, the starts not yet read,
  // and the start of the next window.
  const char* window_ = nullptr;
  std::uint64_t starts_ = 0;
  // The starts of the values of the window known to be small whole
  // numbers: of at most kOskSkippableDigits digits, or of five within the
  // packet word's range.
  std::uint64_t small_ = 0;
  // The starts of the values of the window known to be plain (a minus
  // sign before a digit, then at most eight digits, ending inside the
  // window), and the window's separators and minus signs.
  std::uint64_t plain_ = 0;
  std::uint64_t separators_ = 0;
  std::uint64_t minus_ = 0;
  const char* next_ = nullptr;
  // Of the bytes before the next window: whether the last is a separator,
  // and whether a comma stands after the last value byte.
  std::uint64_t separatorBefore_ = 1;
  std::uint64_t commaBefore_ = 0;
  // Where the tokenizer goes on: just after the last value read, or, when
  // `lastStart_` is set, after the value that starts there.
  const char* lastEnd_ = nullptr;
  const char* lastStart_ = nullptr;
  OskTokenizer::Status status_ = OskTokenizer::Status::Value;
  // Whether the loops built for AVX2 and BMI run.
  bool v3_ = false;
};

}  // namespace taviron
