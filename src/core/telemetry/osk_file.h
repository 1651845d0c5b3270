#pragma once

// OSK telemetry files: a text file of numbers separated by commas or line
// ends.  The first 136 values are a header record; each following group of
// 136 values is one lander packet holding one instrument packet.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace taviron {

inline constexpr size_t kOskRecordValuesPlusOne = 137;

struct OskValue {
  double value = 0;
  std::string text;  // as read, for display
};

// Streaming tokenizer over a file's bytes.
class OskTokenizer {
 public:
  explicit OskTokenizer(const std::string& path, size_t bufferSize = size_t{1} << 16);
  bool IsOpen() const { return file_ != nullptr; }
  ~OskTokenizer();
  OskTokenizer(const OskTokenizer&) = delete;
  OskTokenizer& operator=(const OskTokenizer&) = delete;

  enum class Status { Value, End, NotANumber };
  // Reads the next value.  `offset` receives the 0-based byte offset of the
  // value's first character; `text` its characters.
  Status Next(double& value, std::int64_t& offset, std::string* text = nullptr);
  // Continues reading at a 0-based byte offset.
  void Seek(std::int64_t offset);
  // Number of values read so far.
  std::int64_t ValuesRead() const { return valuesRead_; }
  std::int64_t Position() const { return bufStart_ + static_cast<std::int64_t>(bufPos_); }

 private:
  bool Fill();
  std::FILE* file_ = nullptr;
  std::vector<char> buf_;
  std::int64_t bufStart_ = 0;
  size_t bufPos_ = 0;
  size_t bufLen_ = 0;
  std::int64_t valuesRead_ = 0;
};

// Reads record `n` (1-based lander packet; 0 = header) using the record
// offsets built at load.  Values missing at the end of the file read as 0
// with an empty text.  Returns false when the file cannot be opened.
bool ReadOskRecord(const std::string& path, const std::vector<std::int64_t>& recordOffsets,
                   std::int64_t n, std::vector<OskValue>& out);

// The 16-bit word that holds packet byte f in an OSK record (values 1-based
// in `record`): value Int(f/2) + 9, a negative v standing for v + 65536.
std::uint16_t OskWordForByte(const std::vector<OskValue>& record, int f);
// Packet byte f from an OSK record: high byte for even f, low byte for odd f.
std::uint8_t OskPacketByte(const std::vector<OskValue>& record, int f);

}  // namespace taviron
