/*
 * Opens, checks and reads input files, accepting only regular ones, and formats the text that
 * messages show about them. The stream, check and prefix functions go through OpenInputDescriptor,
 * and ReadInputText builds on ReadInputPrefix, so the file-type rule is held in one place.
 * Failures come back as an InputFault whose wording lacks the path; Text adds it through
 * PrintablePath. Printable relies on Utf8SequenceLength to decide which bytes above ASCII can be
 * quoted as they are.
 */
#include "core/telemetry/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace taviron {

namespace {

InputFault FaultOfErrno(int error) {
  InputFault f;
  f.error = error;
  if (error == ENOENT || error == ENOTDIR) {
    f.kind = InputFaultKind::Missing;
    f.what = "does not exist";
  } else {
    f.kind = InputFaultKind::Unreadable;
    f.what = std::string("cannot be opened (") + std::strerror(error) + ")";
  }
  return f;
}

InputFault FaultOfMode(mode_t mode) {
  InputFault f;
  f.kind = InputFaultKind::NotRegular;
  if (S_ISDIR(mode)) {
    f.error = EISDIR;
    f.what = "is a directory, not a regular file";
  } else if (S_ISFIFO(mode)) {
    f.what = "is a FIFO (named pipe), not a regular file";
  } else if (S_ISCHR(mode)) {
    f.what = "is a character device, not a regular file";
  } else if (S_ISBLK(mode)) {
    f.what = "is a block device, not a regular file";
  } else if (S_ISSOCK(mode)) {
    f.what = "is a socket, not a regular file";
  } else {
    f.what = "is not a regular file";
  }
  return f;
}

void Set(InputFault* out, InputFault f) {
  if (out) *out = std::move(f);
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// i must be below s.size(), since s[i] is read unchecked. The lead byte gives the length and the
// smallest code point that needs it; C0, C1 and F5 upwards return 0 at once because no valid
// sequence starts with them.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  unsigned min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  // For E2 82 AC it leaves 2, and the loop then makes 0x82 and 0x20AC.
  unsigned code = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    code = (code << 6) | (d & 0x3F);
  }
  // Rejects what the lead byte alone cannot: E0 80 80 decodes to 0, below the 0x800 minimum, and
  // ED A0 80 gives the surrogate 0xD800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

std::string InputFault::Text(const std::string& path) const {
  return PrintablePath(path) + " " + what;
}

int OpenInputDescriptor(const std::string& path, InputFault* fault) {
  struct stat st {};
  // Refuse what is not a regular file before opening it: opening a FIFO
  // waits for a writer, and a device may do something on open.
  if (::stat(path.c_str(), &st) != 0) {
    Set(fault, FaultOfErrno(errno));
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    Set(fault, FaultOfMode(st.st_mode));
    return -1;
  }
  // The path may have been replaced since: open without waiting and look
  // again at what was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Set(fault, FaultOfErrno(errno));
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Set(fault, FaultOfMode(st.st_mode));
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::FILE* OpenInputStream(const std::string& path, InputFault* fault) {
  const int fd = OpenInputDescriptor(path, fault);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    // The fault is recorded before close, which may overwrite errno. After a successful fdopen the
    // descriptor belongs to the stream, and the caller's fclose closes it.
    Set(fault, FaultOfErrno(errno));
    ::close(fd);
  }
  return f;
}

std::optional<InputFault> CheckInputFile(const std::string& path) {
  InputFault fault;
  const int fd = OpenInputDescriptor(path, &fault);
  if (fd < 0) return fault;
  ::close(fd);
  return std::nullopt;
}

std::optional<InputFault> ReadInputPrefix(const std::string& path, std::int64_t limit,
                                          std::string& out, bool& complete) {
  out.clear();
  complete = false;
  InputFault fault;
  const int fd = OpenInputDescriptor(path, &fault);
  if (fd < 0) return fault;
  if (limit < 0) limit = 0;
  // One byte more than the limit tells whether the file goes on.  The
  // buffer starts at the file's size and grows only if the file does.
  const size_t most = static_cast<size_t>(limit) + 1;
  struct stat st {};
  // With a 5000-byte file and a large limit the buffer gets 5001 bytes: one read can take the
  // whole file, and the spare byte lets the next read return 0 without the buffer growing.
  const size_t expected =
      ::fstat(fd, &st) == 0 && st.st_size >= 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
  std::string buffer(std::min(most, std::max<size_t>(expected, 4096)), '\0');
  size_t got = 0;
  while (got < most) {
    // A full buffer must grow before the read: a request for 0 bytes returns 0, which would look
    // like the end of the file.
    if (got == buffer.size()) buffer.resize(std::min(most, buffer.size() * 2));
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      InputFault f;
      f.kind = InputFaultKind::ReadFailed;
      f.error = errno;
      f.what = std::string("cannot be read (") + std::strerror(errno) + ")";
      ::close(fd);
      return f;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // With a limit of 100, got reaches 101 for a longer file, so it is incomplete and is cut back to
  // 100 bytes.
  complete = got <= static_cast<size_t>(limit);
  buffer.resize(complete ? got : static_cast<size_t>(limit));
  if (StartsWithByteOrderMark(buffer)) buffer.erase(0, kByteOrderMarkSize);
  out = std::move(buffer);
  return std::nullopt;
}

std::optional<InputFault> ReadInputText(const std::string& path, std::int64_t limit,
                                        std::string& out) {
  out.clear();
  struct stat st {};
  // A file known to be too large is refused without reading it.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > limit) {
    InputFault f;
    f.kind = InputFaultKind::TooLarge;
    f.what = "is larger than " + LimitText(limit);
    return f;
  }
  bool complete = false;
  if (auto fault = ReadInputPrefix(path, limit, out, complete)) return fault;
  if (!complete) {
    out.clear();
    InputFault f;
    f.kind = InputFaultKind::TooLarge;
    f.what = "is larger than " + LimitText(limit);
    return f;
  }
  return std::nullopt;
}

bool StartsWithByteOrderMark(std::string_view text) {
  return text.size() >= kByteOrderMarkSize && text.substr(0, kByteOrderMarkSize) == "\xEF\xBB\xBF";
}

// Each step consumes one ASCII byte, one whole UTF-8 sequence or one escaped byte and counts as
// one character, so a line feed shown as \x0A uses up one of maxChars though it prints four.
std::string Printable(std::string_view text, size_t maxChars) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t chars = 0;
  size_t i = 0;
  while (i < text.size() && chars < maxChars) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (const size_t n = c >= 0x80 ? Utf8SequenceLength(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    }
    ++chars;
  }
  if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::string PrintablePath(std::string_view path) {
  constexpr size_t kWhole = 240;
  constexpr size_t kHead = 80;
  constexpr size_t kTail = 140;
  // The limits passed to Printable equal the most bytes each piece can have, so it does not
  // shorten them again. A longer path has at least 241 bytes, so its tail starts at 101 or later
  // and cannot overlap the head.
  if (path.size() <= kWhole) return Printable(path, kWhole);
  // Cut at character boundaries: the head ends before, the tail starts
  // after, any partial UTF-8 sequence.
  size_t headEnd = kHead;
  while (headEnd > 0 && IsContinuation(path[headEnd])) --headEnd;
  size_t tailStart = path.size() - kTail;
  while (tailStart < path.size() && IsContinuation(path[tailStart])) ++tailStart;
  return Printable(path.substr(0, headEnd), kHead) + "..." +
         Printable(path.substr(tailStart), kTail) + " (a path of " + std::to_string(path.size()) +
         " bytes)";
}

// The largest unit that divides evenly is used, so nothing is rounded: 1572864 gives "1536 KiB"
// and 1536 gives "1536 bytes". The bytes > 0 tests keep 0 from becoming "0 MiB".
std::string LimitText(std::int64_t bytes) {
  if (bytes > 0 && bytes % (std::int64_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  if (bytes > 0 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace taviron
