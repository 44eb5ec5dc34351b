#include "dialogue/input.h"

#include <climits>
#include <istream>
#include <ostream>

namespace {

// Enough to show any 32-bit number in full, and bounded however long the
// item really is.
constexpr std::size_t kShownChars = 40;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

Read ReadNumber(std::istream& in, int& value, std::string& shown) {
  int c = in.peek();
  while (c != EOF && IsSpace(c)) {
    in.get();
    c = in.peek();
  }
  if (c == EOF) return Read::End;

  shown.clear();
  std::size_t length = 0;
  bool negative = false;
  bool digits = false;
  bool other = false;
  long long magnitude = 0;
  while (c != EOF && !IsSpace(c)) {
    in.get();
    if (length < kShownChars) shown += static_cast<char>(c);
    length++;
    if (length == 1 && (c == '+' || c == '-')) {
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      digits = true;
      // Past 2^31 the number is out of range whatever follows, so stop
      // growing it and keep the arithmetic far from overflow.
      if (magnitude <= 1LL << 31) magnitude = magnitude * 10 + (c - '0');
    } else {
      other = true;
    }
    c = in.peek();
  }
  if (length > kShownChars) shown += "...";
  if (other || !digits) return Read::NotNumber;
  long long number = negative ? -magnitude : magnitude;
  if (number < INT_MIN || number > INT_MAX) return Read::NotNumber;
  value = static_cast<int>(number);
  return Read::Number;
}

void SkipLine(std::istream& in) {
  int c = in.get();
  while (c != EOF && c != '\n') c = in.get();
}

void Reject(const std::string& shown, std::istream& in, std::ostream& err) {
  err << "solver: expected a number, got " << Quoted(shown) << std::endl;
  SkipLine(in);
}

std::string Quoted(const std::string& shown) {
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (char ch : shown) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      quoted += "\\x";
      quoted += kHex[c >> 4];
      quoted += kHex[c & 15];
    } else {
      quoted += ch;
    }
  }
  return quoted + "\"";
}
