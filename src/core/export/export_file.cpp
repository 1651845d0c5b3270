/*
 * Writes an export into a temporary file beside its target and renames it over the target only
 * when everything has succeeded, so a failed or cancelled export leaves an earlier file as it was.
 * The order is Create, then the appends, then Commit or Abandon; WriteExport runs the last part of
 * this and turns exceptions into errors. Text collects in a buffer, and the first write error is
 * kept while later output is dropped, so writers need to test for failure only now and then.
 * CreateOnStream sends the output to a stream owned by the caller, with no temporary file or
 * rename.
 */
#include "core/export/export_file.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <new>
#include <random>
#include <system_error>

#include "core/export/export_target.h"
#include "core/export/export_temporaries.h"
#include "core/export/export_text.h"

namespace taviron {

namespace fs = std::filesystem;

std::string ExportError::MessageText() const {
  return description + "; Error number " + std::to_string(number);
}

ExportError ExportErrorFromSystem(int systemError, const std::string& path) {
  // Going through the generic category lets the code be compared with the std::errc names.
  const std::error_condition e(systemError, std::generic_category());
  // Codes not matched below keep this general error, and the system's own message is added because
  // the text alone says little.
  int number = kErrorPathFileAccess;
  std::string text = "Path/File access error";
  bool withSystemText = true;
  if (e == std::errc::no_such_file_or_directory || e == std::errc::not_a_directory) {
    number = kErrorPathNotFound;
    text = "Path not found";
    withSystemText = false;
  } else if (e == std::errc::permission_denied || e == std::errc::operation_not_permitted) {
    number = kErrorPermissionDenied;
    text = "Permission denied";
    withSystemText = false;
  } else if (e == std::errc::no_space_on_device || e == std::errc::file_too_large
#ifdef EDQUOT
             || systemError == EDQUOT
#endif
  ) {
    // A used-up quota counts as a full disk too. It is compared by its raw number because
    // std::errc has no name for it.
    number = kErrorDiskFull;
    text = "Disk full";
    withSystemText = false;
  } else if (e == std::errc::io_error) {
    number = kErrorDeviceIo;
    text = "Device I/O error";
    withSystemText = false;
  } else if (e == std::errc::too_many_files_open || e == std::errc::too_many_files_open_in_system) {
    number = kErrorTooManyFiles;
    text = "Too many files";
    withSystemText = false;
  } else if (e == std::errc::filename_too_long || e == std::errc::invalid_argument ||
             e == std::errc::illegal_byte_sequence) {
    number = kErrorBadFileName;
    text = "Bad file name or number";
    withSystemText = false;
  }
  std::string description = text + " (" + path;
  if (withSystemText && systemError != 0) description += ": " + e.message();
  description += ")";
  return ExportError{number, description, false};
}

ExportError FileNotFoundError(const std::string& path) {
  return ExportError{kErrorFileNotFound, "File not found (" + path + ")", false};
}

// Number 0 and the true flag set a cancel apart from the failures, which carry false.
ExportError CancelledExport() { return ExportError{0, "Export cancelled", true}; }

namespace {

// Uses the low 48 bits of one random number, four bits for each digit and the lowest first: a
// value of 0x1a3 would give "3a1000000000". The generator is seeded once per process.
std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  std::uint64_t v = generator();
  std::string s(12, '0');
  for (char& c : s) {
    c = kDigits[v & 15];
    v >>= 4;
  }
  return s;
}

}  // namespace

ExportFile::ExportFile() : buffer_(kBufferBytes) {}

// An export dropped without Commit loses its temporary file here. After a Commit there is no file
// or temporary name left to act on.
ExportFile::~ExportFile() { Abandon(); }

std::optional<ExportError> ExportFile::Create(const std::string& path,
                                              const std::vector<ProtectedFile>& protectedFiles) {
  // Lets one object be used again: an unfinished export is discarded before the state is reset.
  Abandon();
  error_.reset();
  systemError_ = 0;
  pos_ = 0;
  flushed_ = 0;
  lines_ = 0;
  rows_ = 0;
  columns_ = 0;
  // `chosen_` keeps the path as given for messages, while `target_` later gets the path with a
  // link resolved, which the rename uses.
  chosen_ = path;
  target_.clear();
  temporary_.clear();
  protected_ = protectedFiles;
  if (path.empty()) return ExportError{kErrorBadFileName, "Bad file name or number ()", false};

  // Refused before anything opens the path: a pipe would block.
  if (std::optional<ExportError> refused = CheckExportTarget(path, protected_)) return refused;

  std::error_code ec;
  fs::path target(path);
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    // Replace the file the link points to, not the link.
    fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real;
  }
  // A path that ends in a separator, such as "out/", names a folder and no file.
  if (target.filename().empty()) {
    return ExportError{kErrorBadFileName, "Bad file name or number (" + path + ")", false};
  }
  const bool exists = fs::exists(fs::status(target, ec));
  if (exists) {
    // The earlier file is replaced at the end, so it must be writable now.
    errno = 0;
    // Mode "r+b" neither creates nor truncates, so the probe leaves the earlier content alone.
    std::FILE* probe = std::fopen(target.string().c_str(), "r+b");
    if (probe == nullptr) return ExportErrorFromSystem(errno, path);
    std::fclose(probe);
  }

  fs::path folder = target.parent_path();
  // A bare file name has an empty parent path. The temporary file goes into the target's own
  // folder so that the final rename need not cross file systems.
  if (folder.empty()) folder = ".";
  const std::string name = target.filename().string();
  RemoveStaleTemporaries(folder, name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = folder / TemporaryName(name, RandomSuffix());
    errno = 0;
    // The "x" makes opening fail if the name exists, so no other file is overwritten. Only that
    // failure leads to another random name, up to 100 times; other errors end Create at once.
    file_ = std::fopen(candidate.string().c_str(), "wbx");
    if (file_ != nullptr) {
      temporary_ = candidate.string();
      break;
    }
    if (errno != EEXIST) return ExportErrorFromSystem(errno, path);
  }
  if (file_ == nullptr) return ExportErrorFromSystem(EEXIST, path);
  temporarySlot_ = RegisterTemporary(temporary_);
  // ExportFile does its own buffering, and without a second buffer a write error shows at the
  // fwrite that caused it. This has to come before the first write to the stream.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  target_ = target.string();
  // The rename puts the new file in place of the old one, so the old permissions are copied first.
  // A failure to copy them does not stop the export.
  if (exists) {
    fs::permissions(temporary_, fs::status(target, ec).permissions(), fs::perm_options::replace,
                    ec);
  }
  return std::nullopt;
}

// Scans first, so a plain field is appended without building a quoted copy. With a comma as
// delimiter, a,b goes through DelimitedField while a;b is written as it is.
void ExportFile::AppendField(std::string_view field, char d) {
  for (char c : field) {
    if (c == d || c == '"' || c == '\r' || c == '\n') {
      Append(DelimitedField(field, d));
      return;
    }
  }
  Append(field);
}

void ExportFile::Fail(int systemError) {
  systemError_ = systemError;
  error_ = ExportErrorFromSystem(systemError, chosen_);
}

std::optional<ExportError> ExportFile::CreateOnStream(std::FILE* stream, const std::string& name) {
  Abandon();
  error_.reset();
  systemError_ = 0;
  lines_ = rows_ = columns_ = flushed_ = 0;
  chosen_ = target_ = name;
  if (stream == nullptr) return ExportErrorFromSystem(EBADF, name);
  std::setvbuf(stream, nullptr, _IONBF, 0);
  file_ = stream;
  // Keeps Commit and Abandon from closing a stream that belongs to the caller.
  ownsFile_ = false;
  return std::nullopt;
}

void ExportFile::Flush() {
  if (pos_ == 0) return;
  if (file_ != nullptr && !error_) {
    errno = 0;
    const size_t written = std::fwrite(buffer_.data(), 1, pos_, file_);
    // A short write need not set errno, so EIO stands in when it is still 0.
    if (written != pos_) Fail(errno != 0 ? errno : EIO);
  }
  // Counted and emptied even after an error, so the buffer cannot fill up while a writer goes on
  // to its next check.
  flushed_ += static_cast<std::int64_t>(pos_);
  pos_ = 0;
}

// Bypasses the buffer, so the buffer must be empty when this is called, or these bytes would land
// ahead of earlier ones.
void ExportFile::WriteThrough(const char* data, size_t size) {
  if (file_ != nullptr && !error_) {
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) {
      Fail(errno != 0 ? errno : EIO);
    }
  }
  flushed_ += static_cast<std::int64_t>(size);
}

std::optional<ExportError> ExportFile::Commit() {
  // No file is open after a failed Create or an earlier Commit or Abandon. The result is then
  // always an error, so a second Commit does not pass for success.
  if (file_ == nullptr) {
    std::optional<ExportError> e = error_;
    if (!e) e = ExportError{kErrorBadFileName, "Bad file name or number (" + chosen_ + ")", false};
    return e;
  }
  Flush();
  if (!error_) {
    errno = 0;
    if (std::fflush(file_) != 0) Fail(errno != 0 ? errno : EIO);
  }
  if (!ownsFile_) {
    // A stream is written as the export goes: there is nothing to put in place.
    file_ = nullptr;
    ownsFile_ = true;
    return error_;
  }
  errno = 0;
  // Closed before the rename, because some write errors only show up at close and must still keep
  // the target from being replaced.
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0 && !error_) Fail(errno != 0 ? errno : EIO);
  if (!error_) {
    // The name may have come to mean a telemetry file while the export ran.
    error_ = CheckExportTarget(target_, protected_);
  }
  if (!error_) {
    std::error_code ec;
    fs::rename(temporary_, target_, ec);
    if (ec) error_ = ExportErrorFromSystem(ec.value(), chosen_);
  }
  if (error_) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }
  // Cleared after success as well, so a later Abandon has no temporary file to remove.
  temporary_.clear();
  ReleaseTemporary(temporarySlot_);
  temporarySlot_ = -1;
  return error_;
}

// Can be called repeatedly, as each step leaves nothing for the next call to do. `error_` is kept,
// so the cause can still be read afterwards.
void ExportFile::Abandon() {
  if (file_ != nullptr) {
    if (ownsFile_) std::fclose(file_);
    file_ = nullptr;
    ownsFile_ = true;
  }
  if (!temporary_.empty()) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
    temporary_.clear();
  }
  ReleaseTemporary(temporarySlot_);
  temporarySlot_ = -1;
  pos_ = 0;
}

// `content` returns nothing for success, and only then is the file committed. An exception not
// derived from std::exception passes through, leaving the cleanup to the destructor of `out`.
std::optional<ExportError> WriteExport(ExportFile& out,
                                       const std::function<std::optional<ExportError>()>& content) {
  std::optional<ExportError> e;
  try {
    e = content();
    if (!e) e = out.Commit();
  } catch (const std::bad_alloc&) {
    e = ExportError{kErrorOutOfMemory, "Out of memory (" + out.ChosenPath() + ")", false};
  } catch (const std::exception& x) {
    e = ExportError{kErrorInternal, "Internal error (" + out.ChosenPath() + ": " + x.what() + ")",
                    false};
  }
  if (e) out.Abandon();
  return e;
}

}  // namespace taviron
