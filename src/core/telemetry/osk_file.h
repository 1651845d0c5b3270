#pragma once

// OSK telemetry files: a text file of numbers separated by commas or line
// ends.  The first 136 values are a header record; each following group of
// 136 values is one lander packet holding one instrument packet.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/telemetry/input_file.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// The classes of the bytes of OSK text: 1 for a blank (space, tab, CR,
// LF), 2 for a comma, 0 for a byte of a value.  Values are separated by
// any run of them.
struct OskByteClasses {
  std::uint8_t of[256] = {};
  constexpr OskByteClasses() {
    for (const char c : {' ', '\t', '\r', '\n'}) of[static_cast<std::uint8_t>(c)] = 1;
    of[static_cast<std::uint8_t>(',')] = 2;
  }
};
inline constexpr OskByteClasses kOskByteClasses;

class PositionedFile;

inline constexpr size_t kOskRecordValuesPlusOne = 137;
// The longest value text read.  A number that fits any field of a record
// (a 16-bit word, a sequence count, a 32-bit lander time) is at most a few
// characters long, and any double's shortest form ("-1.7976931348623157e+308")
// 24; the limit leaves room for leading zeros and padding digits while no
// run of bytes without a separator can fill memory.
inline constexpr size_t kMaxOskValueLength = 64;

// The range of a 16-bit packet word in a record: a negative v stands for
// v + 65536.
inline constexpr std::int32_t kOskPacketWordMin = -32768;
inline constexpr std::int32_t kOskPacketWordMax = 65535;

// A whole number of at most this many digits, with or without a minus
// sign, fits every packet word: a reader that only needs to know that such
// a value fits may pass over it.  (So may it pass over a whole number of
// five digits within the packet word's range.)
inline constexpr int kOskSkippableDigits = 4;

struct OskValue {
  double value = 0;
  std::string text;  // as read, for display
};

// Streaming tokenizer over a file's bytes.  Only a regular file is opened
// (input_file.h); a UTF-8 byte-order mark at the start of the file is
// skipped.  Byte offsets count from the start of the file, mark included.
class OskTokenizer {
 public:
  explicit OskTokenizer(const std::string& path, size_t bufferSize = size_t{1} << 16);
  // Reads the file a load opened with positioned reads, and only its first
  // file.Size() bytes: the file state the load reads.  Several tokenizers
  // may read one file on several threads.
  explicit OskTokenizer(const PositionedFile& file, size_t bufferSize = size_t{1} << 16);
  bool IsOpen() const { return file_ != nullptr || positioned_ != nullptr; }
  // Why the file could not be opened.
  const InputFault& OpenFault() const { return fault_; }
  ~OskTokenizer();
  OskTokenizer(const OskTokenizer&) = delete;
  OskTokenizer& operator=(const OskTokenizer&) = delete;

  enum class Status {
    Value,
    End,
    NotANumber,
    NotFinite,   // "nan", "inf", "infinity"
    OutOfRange,  // a number beyond the range of a double, such as 1e999
    TooLong,     // more than kMaxOskValueLength characters; that many + 1 are consumed
  };
  // Reads the next value.  `offset` receives the 0-based byte offset of the
  // value's first character; `text` its characters.  `value` is set only
  // for Status::Value, and is then finite.
  Status Next(double& value, std::int64_t& offset, std::string* text = nullptr);
  // The same without a copy: `text` shows the value's characters inside the
  // tokenizer's buffer, valid until the next call.
  Status Next(double& value, std::int64_t& offset, std::string_view& text);
  // Continues reading at a 0-based byte offset.
  void Seek(std::int64_t offset);
  // Number of values read so far.
  std::int64_t ValuesRead() const { return valuesRead_; }
  std::int64_t Position() const { return bufStart_ + static_cast<std::int64_t>(bufPos_); }

 private:
  bool Fill();
  void SkipByteOrderMark();
  static Status Parse(const char* first, const char* last, double& value);
  std::FILE* file_ = nullptr;
  // Set when reading a load's open file with positioned reads.
  const PositionedFile* positioned_ = nullptr;
  InputFault fault_;
  std::vector<char> buf_;
  std::int64_t bufStart_ = 0;
  size_t bufPos_ = 0;
  size_t bufLen_ = 0;
  std::int64_t valuesRead_ = 0;
  // Bytes past this offset are not read (-1: to the end of the file).
  std::int64_t limit_ = -1;
};

// What a status other than Value says of the value, for messages: "is not a
// number", "is not a finite number", ...
std::string OskStatusText(OskTokenizer::Status status);

// The number an OSK value's text stands for, as the tokenizer reads it:
// Status::Value with `value` set, or what is wrong with the text.  Whole
// numbers of up to 18 digits are read without the general parser; the
// result is the same.
OskTokenizer::Status ParseOskNumber(const char* first, const char* last, double& value);

// The fields of a lander packet record that its entry takes, each checked
// against its field: value 6 sequence flags 0..3 (science entries), value 7
// sequence count 0..16383, value 8 packet length 0..65542 (a 16-bit length
// field plus 7), value 9 lander time (32-bit), and values 10..136 16-bit
// packet words (-32768..65535, a negative v standing for v + 65536), all
// whole numbers.  Empty and unknown records give entries that take none of
// them, and nothing is checked.
struct OskEntryFields {
  std::int32_t packetLength = -1;
  std::int32_t sequenceCount = -1;
  std::int32_t landerTime = -1;
  std::uint8_t sequenceFlags = 0;
};
struct OskFieldFault {
  int value = 0;        // 1..136 in the record
  std::string field;    // "sequence count"
  std::string allowed;  // "0..16383"
};
// `values` holds values 1..136 of the record at indexes 1..136.
std::optional<OskFieldFault> CheckOskRecordFields(const std::vector<double>& values,
                                                  PacketKind kind, OskEntryFields& out);
// The same, where of the packet words only those whose bit is set in
// `checked` (bit i of checked[i / 64] for values[i], three words) are
// looked at: a word whose bit is clear must be known to be a whole number
// within the packet word's range (kOskPacketWordMin..kOskPacketWordMax).  The fault found is
// the one the check of every value finds.
std::optional<OskFieldFault> CheckOskRecordFields(const std::vector<double>& values,
                                                  PacketKind kind, OskEntryFields& out,
                                                  const std::uint64_t* checked);

// Reads record `n` (1-based lander packet; 0 = header) using the record
// offsets built at load.  Values missing at the end of the file read as 0
// with an empty text.  Returns false when the file cannot be opened.
bool ReadOskRecord(const std::string& path, const std::vector<std::int64_t>& recordOffsets,
                   std::int64_t n, std::vector<OskValue>& out);
// The same through a tokenizer already open on the file.
bool ReadOskRecord(OskTokenizer& tokenizer, const std::vector<std::int64_t>& recordOffsets,
                   std::int64_t n, std::vector<OskValue>& out);

// The 16-bit word that holds packet byte f in an OSK record (values 1-based
// in `record`): value Int(f/2) + 9, a negative v standing for v + 65536; a
// value that is no 16-bit word reads as 0.
std::uint16_t OskWordForByte(const std::vector<OskValue>& record, int f);
// Packet byte f from an OSK record: high byte for even f, low byte for odd f.
std::uint8_t OskPacketByte(const std::vector<OskValue>& record, int f);

}  // namespace taviron
