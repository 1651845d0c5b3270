#pragma once

// The output file of an export.  The text goes to a new file beside the
// chosen one through a large buffer, and only a complete export replaces
// the chosen file: a failure while writing (disk full, folder removed,
// memory running out) or a cancelled export leaves no partial file and
// keeps any earlier file of that name.  The new file is a hidden temporary
// that later exports recognise when its process is gone (see
// export_temporaries.h).  Faults are reported as a description and an
// error number, shown as "<description>; Error number <n>".

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taviron {

// Error numbers of the export file faults.
inline constexpr int kErrorOutOfMemory = 7;
inline constexpr int kErrorInternal = 51;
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

// A file as the system knows it: device and inode, after following links.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// A file that no export may write (a telemetry file), with its name.
struct ProtectedFile {
  std::string path;
  FileIdentity identity;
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
  // An existing file of that name is kept until Commit.  Refused: a path
  // that names one of `protectedFiles` (the telemetry files the session
  // reads) by any name, and one that exists and is not a regular file.
  // Temporaries of the same target left by processes that are gone are
  // removed first.
  std::optional<ExportError> Create(const std::string& path,
                                    const std::vector<ProtectedFile>& protectedFiles = {});
  // Writes the export to `stream` (standard output) as it goes, under the
  // name `name` in messages: no temporary, nothing replaced, and Commit
  // only flushes the stream, which stays open.
  std::optional<ExportError> CreateOnStream(std::FILE* stream, const std::string& name);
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
    ++lines_;
  }
  // Room for `n` bytes of text written straight into the buffer: where to
  // write them.  Advance then takes the bytes written (at most `n`).
  char* Room(size_t n) {
    if (buffer_.size() - pos_ < n) Flush();
    if (buffer_.size() < n) buffer_.resize(n);
    return buffer_.data() + pos_;
  }
  void Advance(size_t n) { pos_ += n; }
  // Ends a line that carries data (not a title, header or empty line).
  void EndRow() {
    EndLine();
    ++rows_;
  }
  // A text field between delimiters `d`: quoted when it holds `d`, a double
  // quote, CR or LF (see DelimitedField).
  void AppendField(std::string_view field, char d);

  // True once a write has failed; later text is dropped.
  bool Failed() const { return error_.has_value(); }
  const std::optional<ExportError>& Error() const { return error_; }
  // The system's error code (errno) of the failed write; 0 for none or a
  // fault the system did not report.
  int SystemError() const { return systemError_; }

  // Writes the rest of the buffer, closes the new file and puts it in place
  // of the chosen one.  On failure the new file is removed and the earlier
  // file of that name is kept.
  std::optional<ExportError> Commit();
  // Closes and removes the new file; the earlier file is kept.
  void Abandon();

  // Bytes of text given so far (written or buffered).
  std::int64_t BytesWritten() const { return flushed_ + static_cast<std::int64_t>(pos_); }
  // Lines, and the data rows among them, given so far.
  std::int64_t Lines() const { return lines_; }
  std::int64_t DataRows() const { return rows_; }
  // The most columns of a line, as the writer that knows them notes them
  // (the spectra sheet, one column per spectrum); 0 when none noted.
  void NoteColumns(std::int64_t columns) { columns_ = std::max(columns_, columns); }
  std::int64_t Columns() const { return columns_; }
  // The path as it was given to Create.
  const std::string& ChosenPath() const { return chosen_; }
  // The new file while the export runs.
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  void Flush();
  void Fail(int systemError);
  void WriteThrough(const char* data, size_t size);

  std::vector<char> buffer_;
  size_t pos_ = 0;
  std::int64_t flushed_ = 0;
  std::int64_t lines_ = 0;
  std::int64_t rows_ = 0;
  std::int64_t columns_ = 0;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = true;
  int systemError_ = 0;
  std::string chosen_;      // the path as the user gave it (for messages)
  std::string target_;      // the file that the export replaces
  std::string temporary_;   // the new file beside it
  int temporarySlot_ = -1;  // its registration for the signal handlers
  std::vector<ProtectedFile> protected_;
  std::optional<ExportError> error_;
};

// Writes an export: `content` writes the lines into `out` (created
// already), then the file is committed.  Every failure (a write fault, a
// cancel, memory running out, any other exception) abandons the new file,
// keeps the earlier one and is returned.
std::optional<ExportError> WriteExport(ExportFile& out,
                                       const std::function<std::optional<ExportError>()>& content);

}  // namespace taviron
