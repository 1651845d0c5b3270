#pragma once

// The output file of an export.  The text goes to a new file beside the
// chosen one through a large buffer, and only a complete export replaces
// the chosen file: a failure while writing (disk full, folder removed) or a
// cancelled export leaves no partial file and keeps any earlier file of that
// name.  Faults are reported as a description and an error number, shown as
// "<description>; Error number <n>".

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taviron {

// Error numbers of the export file faults.
inline constexpr int kErrorBadFileName = 52;
inline constexpr int kErrorFileNotFound = 53;
inline constexpr int kErrorDeviceIo = 57;
inline constexpr int kErrorDiskFull = 61;
inline constexpr int kErrorTooManyFiles = 67;
inline constexpr int kErrorPermissionDenied = 70;
inline constexpr int kErrorPathFileAccess = 75;
inline constexpr int kErrorPathNotFound = 76;

struct ExportError {
  int number = 0;
  std::string description;  // names the fault and the file
  bool cancelled = false;   // the user cancelled a running export: nothing is shown

  // "<description>; Error number <n>"
  std::string MessageText() const;
};

// The fault of a failed file operation on `path`, from the system's error
// code (errno).
ExportError ExportErrorFromSystem(int systemError, const std::string& path);
// "File not found (<path>)", number 53.
ExportError FileNotFoundError(const std::string& path);
ExportError CancelledExport();

class ExportFile {
 public:
  static constexpr size_t kBufferBytes = size_t{1} << 20;

  ExportFile();
  ~ExportFile();  // an export that was not committed is abandoned
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // Creates the new file beside `path` (the trial creation of an export).
  // An existing file of that name is kept until Commit.  A path naming a
  // device or pipe (not a regular file) is written directly.
  std::optional<ExportError> Create(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }

  // ---- text; every line ends with EndLine (carriage return, line feed).
  void Put(char c) {
    if (pos_ == buffer_.size()) Flush();
    buffer_[pos_++] = c;
  }
  void Append(std::string_view text) {
    if (buffer_.size() - pos_ < text.size()) {
      Flush();
      if (text.size() > buffer_.size()) {
        WriteThrough(text.data(), text.size());
        return;
      }
    }
    text.copy(buffer_.data() + pos_, text.size());
    pos_ += text.size();
  }
  void AppendInt(std::int64_t v) {
    if (buffer_.size() - pos_ < 24) Flush();
    auto r = std::to_chars(buffer_.data() + pos_, buffer_.data() + buffer_.size(), v);
    pos_ = static_cast<size_t>(r.ptr - buffer_.data());
  }
  void EndLine() {
    if (buffer_.size() - pos_ < 2) Flush();
    buffer_[pos_++] = '\r';
    buffer_[pos_++] = '\n';
  }

  // True once a write has failed; later text is dropped.
  bool Failed() const { return error_.has_value(); }
  const std::optional<ExportError>& Error() const { return error_; }

  // Writes the rest of the buffer, closes the new file and puts it in place
  // of the chosen one.  On failure the new file is removed and the earlier
  // file of that name is kept.
  std::optional<ExportError> Commit();
  // Closes and removes the new file; the earlier file is kept.
  void Abandon();

  // Bytes of text given so far (written or buffered).
  std::int64_t BytesWritten() const { return flushed_ + static_cast<std::int64_t>(pos_); }
  const std::string& TargetPath() const { return target_; }
  // The new file while the export runs ("" when writing directly).
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  void Flush();
  void WriteThrough(const char* data, size_t size);

  std::vector<char> buffer_;
  size_t pos_ = 0;
  std::int64_t flushed_ = 0;
  std::FILE* file_ = nullptr;
  std::string chosen_;     // the path as the user gave it (for messages)
  std::string target_;     // the file that the export replaces
  std::string temporary_;  // the new file beside it
  std::optional<ExportError> error_;
};

}  // namespace taviron
