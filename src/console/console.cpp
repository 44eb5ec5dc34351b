#include "console/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace solver {

void Complain(std::ostream& err, const std::string& what) { err << kProgram << ": " << what << std::endl; }

ConsoleInput::int_type ConsoleInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (error_ != 0) return traits_type::eof();
  for (;;) {
    const ssize_t got = read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      setg(buffer_, buffer_, buffer_ + got);
      return traits_type::to_int_type(*gptr());
    }
    if (got == 0) return traits_type::eof();
    if (errno != EINTR) {
      error_ = errno;
      return traits_type::eof();
    }
  }
}

namespace {

// Writes all of data to fd, or says why not and ends the process.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put >= 0) {
      data += put;
      size -= static_cast<std::size_t>(put);
    } else if (errno != EINTR) {
      const std::string message = std::string(kProgram) + ": write error: " + std::strerror(errno) + "\n";
      (void)!write(STDERR_FILENO, message.data(), message.size());
      std::_Exit(1);
    }
  }
}

}  // namespace

void ConsoleOutput::Drain() {
  WriteAll(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buffer_, buffer_ + sizeof buffer_);
}

ConsoleOutput::int_type ConsoleOutput::overflow(int_type c) {
  Drain();
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

int ConsoleOutput::sync() {
  Drain();
  return 0;
}

std::streamsize ConsoleOutput::xsputn(const char* s, std::streamsize n) {
  const auto room = epptr() - pptr();
  if (n <= room) {
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }
  Drain();
  if (n >= static_cast<std::streamsize>(sizeof buffer_)) {
    WriteAll(fd_, s, static_cast<std::size_t>(n));
  } else {
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
  }
  return n;
}

}  // namespace solver
