/*
 * Collects the text sent to std::cout and hands it to descriptor 1 with write, so that a failure
 * keeps its errno. The constructor swaps the stream buffer and the destructor puts the old one
 * back; in between, overflow, xsputn and sync empty the buffer through Drain. The first errno
 * stays in error_, which turns later text away, until Finish converts it into the exit code.
 */
#include "cli/cli_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

namespace taviron {

namespace {

constexpr size_t kBufferBytes = size_t{1} << 16;

}  // namespace

CheckedStdout::CheckedStdout() : buffer_(kBufferBytes), terminal_(::isatty(1) == 1) {
  std::signal(SIGPIPE, SIG_IGN);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  saved_ = std::cout.rdbuf(this);
}

CheckedStdout::~CheckedStdout() { std::cout.rdbuf(saved_); }

// A write may take only part of the text, hence the loop; after EINTR error_ stays 0 and the same
// bytes are tried again. The put area is emptied even on failure, which drops the unsent text.
bool CheckedStdout::Drain() {
  const char* p = pbase();
  size_t left = static_cast<size_t>(pptr() - pbase());
  while (left > 0 && error_ == 0) {
    const ssize_t written = ::write(1, p, left);
    if (written < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    if (written == 0) {
      error_ = EIO;  // a device that takes nothing
      break;
    }
    p += written;
    left -= static_cast<size_t>(written);
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

CheckedStdout::int_type CheckedStdout::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  // An eof argument asks for a flush alone, and success has to be reported as something other than
  // eof.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (terminal_ && traits_type::to_char_type(c) == '\n' && !Drain()) return traits_type::eof();
  return c;
}

std::streamsize CheckedStdout::xsputn(const char* text, std::streamsize n) {
  if (error_ != 0) return 0;
  std::streamsize done = 0;
  // Text larger than the room left goes out in rounds: 100000 bytes into an empty buffer copy
  // 65536, drain, then copy 34464.
  while (done < n) {
    if (pptr() == epptr() && !Drain()) return done;
    const std::streamsize room = epptr() - pptr();
    const std::streamsize part = std::min(room, n - done);
    std::memcpy(pptr(), text + done, static_cast<size_t>(part));
    pbump(static_cast<int>(part));
    done += part;
  }
  if (terminal_ && std::memchr(text, '\n', static_cast<size_t>(n)) != nullptr && !Drain()) {
    return 0;
  }
  return done;
}

int CheckedStdout::sync() { return Drain() ? 0 : -1; }

int CheckedStdout::Finish(int rc, const std::string& command, std::ostream& err) {
  std::cout.flush();
  Drain();
  int fault = error_;
  // A descriptor that was never open has nothing to close; one that was can
  // still report a delayed write error (a network file system) on close.
  if (fault == 0 && ::fcntl(1, F_GETFD) != -1 && ::close(1) != 0 && errno != EINTR) {
    fault = errno;
  }
  if (fault == 0 || fault == EPIPE) return rc;
  err << "taviron-cli" << (command.empty() ? "" : " " + command)
      << ": the output could not be written: " << std::strerror(fault) << "\n";
  return rc == 2 ? 2 : 3;
}

}  // namespace taviron
