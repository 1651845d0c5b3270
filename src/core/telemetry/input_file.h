#pragma once

// Opening the files this system reads.  Every input (telemetry files, the
// configuration files, the range files, the file list) is opened here: only
// a regular file is accepted, links are followed, and the open never waits,
// so a FIFO, a device or a directory named as an input is refused at once
// with words that say what it is, instead of hanging or reading endless
// bytes.  Also the short, printable form in which messages quote what an
// input holds.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace taviron {

enum class InputFaultKind : std::uint8_t {
  Missing,     // no such file (or a folder on the way is missing)
  NotRegular,  // a directory, FIFO, device or socket
  Unreadable,  // exists but cannot be opened (permissions, ...)
  TooLarge,    // larger than the reader's limit
  ReadFailed,  // an I/O error while reading
};

struct InputFault {
  InputFaultKind kind = InputFaultKind::Missing;
  int error = 0;     // errno where there is one
  std::string what;  // "does not exist", "is a directory", "is a FIFO", ...
  // "<path> <what>", the path cut to a printable length.
  std::string Text(const std::string& path) const;
};

// Opens `path` for reading when it is a regular file (after following
// links).  Returns the descriptor (blocking reads, close-on-exec) or -1 and
// the fault.
int OpenInputDescriptor(const std::string& path, InputFault* fault = nullptr);
// The same as a stdio stream ("rb"); nullptr and the fault otherwise.
std::FILE* OpenInputStream(const std::string& path, InputFault* fault = nullptr);
// The fault that opening `path` as an input would meet, or nullopt when it
// is a readable regular file.
std::optional<InputFault> CheckInputFile(const std::string& path);

// Reads a whole regular file of at most `limit` bytes into `out`; a UTF-8
// byte-order mark at its start is dropped.  A larger file (or one that
// grows past the limit while it is read) is a TooLarge fault.
std::optional<InputFault> ReadInputText(const std::string& path, std::int64_t limit,
                                        std::string& out);
// Reads at most `limit` bytes from the start of a regular file (the rest is
// not read); `complete` tells whether that was the whole file.  A UTF-8
// byte-order mark at its start is dropped.
std::optional<InputFault> ReadInputPrefix(const std::string& path, std::int64_t limit,
                                          std::string& out, bool& complete);

// True when `text` starts with the UTF-8 byte-order mark EF BB BF.
bool StartsWithByteOrderMark(std::string_view text);
inline constexpr size_t kByteOrderMarkSize = 3;

// Length (2..4) of the valid multi-byte UTF-8 sequence at text[i], or 0 when
// none starts there (an ASCII byte, a stray continuation byte, an overlong
// form, a surrogate or a truncated sequence).
size_t Utf8SequenceLength(std::string_view text, size_t i);

// `text` as a message may quote it: control bytes, NUL and bytes that are
// not UTF-8 shown as \xNN, and at most `maxChars` characters (a longer text
// is cut and ends in "..." followed by its full length in bytes).
std::string Printable(std::string_view text, size_t maxChars = 32);
// A path as a message may quote it: printable, and a long path keeps its
// start and its end (the file name) around "...".
std::string PrintablePath(std::string_view path);

// "1 MiB", "4096 bytes": a limit as messages state it.
std::string LimitText(std::int64_t bytes);

}  // namespace taviron
