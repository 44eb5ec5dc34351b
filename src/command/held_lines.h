#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

#include "pattern/shape.h"
#include "text/tokens.h"

// Lines of input taken as they come, and read as patterns later on any
// core: the bytes of each line are held, not read, by the thread that takes
// them from the input, which is then free to take the next.

namespace solver {

// The input's bytes, taken from its stream as many at a time as are there
// already: never more than a read of one byte would wait for.
class InputBytes {
 public:
  explicit InputBytes(std::streambuf& in) : in_(in), bytes_(new char[kBytes]) {}
  // Whether a read would not wait, as InputWaits tells of the stream: bytes
  // are here or in it, or its end is.
  bool Waits() const { return at_ < end_ || in_.in_avail() != 0; }
  // The bytes taken and not used yet, after Fill: at() to at() + left().
  const char* at() const { return bytes_.get() + at_; }
  std::size_t left() const { return end_ - at_; }
  void Use(std::size_t bytes) { at_ += bytes; }
  // Takes more bytes where none are left, waiting for one if it must; false
  // at the end of the input.
  bool Fill();
  // The next byte, or Traits::eof().
  int Next() { return Fill() ? static_cast<unsigned char>(bytes_[at_++]) : Traits::eof(); }

 private:
  static constexpr std::size_t kBytes = std::size_t{1} << 16;
  std::streambuf& in_;
  std::unique_ptr<char[]> bytes_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

enum class Taken {
  kEnd,   // the input has ended: no line
  kHeld,  // the line's bytes are held, its last in lines
  kRead,  // a line too long to hold, read into the PatternLine given
};

// The bytes of up to `most` lines taken, one after another.
class HeldLines {
 public:
  // A line longer than this is read as it is taken, not held: a pattern of
  // 32 pieces takes under 100 characters.
  static constexpr std::size_t kMostHeld = 256;

  explicit HeldLines(std::size_t most) : bytes_(new char[most * (kMostHeld + 1)]), end_(new std::size_t[most]) {}

  // Room for `most` lines, those held kept.
  void Grow(std::size_t most);

  std::size_t count() const { return count_; }
  const char* begin_of(std::size_t i) const { return bytes_.get() + (i == 0 ? 0 : end_[i - 1]); }
  const char* end_of(std::size_t i) const { return bytes_.get() + end_[i]; }
  void clear() { count_ = 0; }

 private:
  friend Taken TakeLine(InputBytes& in, HeldLines& lines, PatternLine& line, Shape shape);
  // Room for every line's bytes, the one past kMostHeld of a longer line
  // too, uninitialised: the bytes are written once, as they come.
  std::unique_ptr<char[]> bytes_;
  std::unique_ptr<std::size_t[]> end_;  // where each line's bytes end
  std::size_t count_ = 0;
};

// Takes the next line from in, its line end read and dropped, as
// ReadPatternLine would: held in lines, which must not be full, or read into
// line where it is longer than HeldLines::kMostHeld.
Taken TakeLine(InputBytes& in, HeldLines& lines, PatternLine& line, Shape shape);

// Reads held lines as patterns: each line, in turn, from the same reader.
class HeldLineReader {
 public:
  explicit HeldLineReader(Shape shape) : shape_(shape) {}
  // Line i of lines, as ReadPatternLine reads it.
  const PatternLine& Read(const HeldLines& lines, std::size_t i);

 private:
  struct Bytes : std::streambuf {
    void Show(const char* begin, const char* end);
  };
  Shape shape_;
  Bytes bytes_;
  PatternLine line_;
};

}  // namespace solver
