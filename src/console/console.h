#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace solver {

// Every message of the program starts with its name.
constexpr const char* kProgram = "solver";

// One line on err: "solver: what".
void Complain(std::ostream& err, const std::string& what);

// The process's standard input and output as stream buffers over read(2)
// and write(2), so that a failure is known for what it is: a read error is
// kept apart from the end of the input, and lost output is never a success.

class ConsoleInput : public std::streambuf {
 public:
  // The buffer is filled by read(2).
  // cppcheck-suppress uninitMemberVar
  explicit ConsoleInput(int fd) : fd_(fd) {}  // NOLINT(cppcoreguidelines-pro-type-member-init)
  // errno of the read that failed, 0 if none did: the input then ended.
  int error() const { return error_; }

 protected:
  int_type underflow() override;
  // 1 where a read would not wait (input, its end or an error is there),
  // 0 where it would.
  std::streamsize showmanyc() override;

 private:
  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

// Whether a read of in would not wait: input is in its buffer, or at the
// descriptor behind it, or its end is. Where it would wait, a face answers
// what it has read before it reads on.
inline bool InputWaits(std::streambuf& in) { return in.in_avail() != 0; }

// Output is kept in a block and written when the block is full or the stream
// is flushed. Once a write fails, nothing more is written: the stream goes
// bad, so that a face stops making output, and error() keeps why, for the
// program to say ("solver: write error: ...") as it ends with status 1.
class ConsoleOutput : public std::streambuf {
 public:
  // The buffer is filled by the stream.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
  explicit ConsoleOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  // errno of the write that failed, 0 if none did.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  // Whether all of it is written; once a write fails, nothing is.
  bool WriteAll(const char* data, std::size_t size);
  bool Drain();

  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

// The end of a run on the console: flushes out and says every read and
// write that failed; returns the run's status, or 1 if one did.
int EndConsole(std::ostream& out, const ConsoleInput& input, const ConsoleOutput& output, std::ostream& err,
               int status);

}  // namespace solver
