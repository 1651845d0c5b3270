#pragma once

// The standard output of taviron-cli.  Every command writes its results to
// std::cout; this buffer takes them straight to descriptor 1 and remembers
// the first write that failed, so that a full disk, /dev/full or a closed
// descriptor ends the program with exit code 3 and a message instead of a
// truncated output and exit 0.  A reader that has gone (EPIPE, as after
// `| head -1`) is no fault: the program ends as if all had been read.  After
// a failed write the stream refuses further text, so long listings stop.

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace taviron {

class CheckedStdout : public std::streambuf {
 public:
  // Takes std::cout's place (and ignores SIGPIPE, so that a closed pipe is
  // a failed write, not the end of the process).
  CheckedStdout();
  ~CheckedStdout() override;
  CheckedStdout(const CheckedStdout&) = delete;
  CheckedStdout& operator=(const CheckedStdout&) = delete;

  // Writes what is buffered and closes descriptor 1.  Returns the exit code
  // of the program: `rc` when everything was written (or the reader went
  // away), 3 after a failed write or close (with one line on `err` naming
  // `command` and the cause); a command that failed with 2 keeps its 2.
  int Finish(int rc, const std::string& command, std::ostream& err);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain();

  std::vector<char> buffer_;
  bool terminal_ = false;  // a terminal sees each line as it is written
  int error_ = 0;          // errno of the first failed write, 0 for none
  std::streambuf* saved_ = nullptr;
};

}  // namespace taviron
