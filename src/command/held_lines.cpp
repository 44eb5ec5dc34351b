#include "command/held_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace solver {

namespace {

// A line's first bytes, then the rest of it from the input, a byte at a
// time: for the few lines too long to hold.
class LineRest : public std::streambuf {
 public:
  LineRest(char* begin, char* end, InputBytes& rest) : rest_(rest) { setg(begin, begin, end); }

 protected:
  int_type underflow() override {
    const int c = rest_.Next();
    if (c == Traits::eof()) return traits_type::eof();
    one_ = static_cast<char>(c);
    setg(&one_, &one_, &one_ + 1);
    return c;
  }

 private:
  InputBytes& rest_;
  char one_ = 0;
};

}  // namespace

bool InputBytes::Fill() {
  if (at_ < end_) return true;
  at_ = 0;
  end_ = 0;
  // What the stream holds, or at the most one byte that a read brings.
  const std::streamsize there = in_.in_avail();
  if (there > 0) {
    end_ = static_cast<std::size_t>(in_.sgetn(bytes_.get(), std::min<std::streamsize>(there, kBytes)));
    return end_ > 0;
  }
  const int c = in_.sbumpc();
  if (c == Traits::eof()) return false;
  bytes_[0] = static_cast<char>(c);
  end_ = 1;
  return true;
}

void HeldLines::Grow(std::size_t most) {
  const std::size_t used = count_ == 0 ? 0 : end_[count_ - 1];
  std::unique_ptr<char[]> bytes(new char[most * (kMostHeld + 1)]);
  std::unique_ptr<std::size_t[]> end(new std::size_t[most]);
  std::memcpy(bytes.get(), bytes_.get(), used);
  std::copy(end_.get(), end_.get() + count_, end.get());
  bytes_ = std::move(bytes);
  end_ = std::move(end);
}

Taken TakeLine(InputBytes& in, HeldLines& lines, PatternLine& line, Shape shape) {
  if (!in.Fill()) return Taken::kEnd;
  char* const start = lines.bytes_.get() + (lines.count_ == 0 ? 0 : lines.end_[lines.count_ - 1]);
  std::size_t held = 0;
  do {
    const auto* end = static_cast<const char*>(std::memchr(in.at(), '\n', in.left()));
    const std::size_t bytes = end ? static_cast<std::size_t>(end - in.at()) : in.left();
    if (held + bytes > HeldLines::kMostHeld) {
      // The bytes held so far and as many more as fill the room, then the
      // rest from in.
      const std::size_t more = HeldLines::kMostHeld + 1 - held;
      std::memcpy(start + held, in.at(), more);
      in.Use(more);
      LineRest rest(start, start + HeldLines::kMostHeld + 1, in);
      int first = 0;
      ReadPatternLine(rest, first, line, false, shape);
      return Taken::kRead;
    }
    std::memcpy(start + held, in.at(), bytes);
    held += bytes;
    in.Use(bytes);
    if (end) {
      in.Use(1);  // the line end, dropped
      break;
    }
  } while (in.Fill());
  lines.end_[lines.count_] = static_cast<std::size_t>(start + held - lines.bytes_.get());
  lines.count_++;
  return Taken::kHeld;
}

void HeldLineReader::Bytes::Show(const char* begin, const char* end) {
  // The get area is only read: the stream never writes back into it.
  char* from = const_cast<char*>(begin);     // NOLINT(cppcoreguidelines-pro-type-const-cast)
  setg(from, from, const_cast<char*>(end));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

const PatternLine& HeldLineReader::Read(const HeldLines& lines, std::size_t i) {
  bytes_.Show(lines.begin_of(i), lines.end_of(i));
  int c = 0;
  if (!ReadPatternLine(bytes_, c, line_, false, shape_)) {
    // No byte at all: an empty line, which is skipped.
    line_.kind = PatternLine::Skipped;
  }
  return line_;
}

}  // namespace solver
