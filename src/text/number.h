#pragma once

#include <cstddef>
#include <string>

namespace solver {

// One whitespace-separated item of input, read as a pattern's number: a
// decimal integer (an optional sign, then digits only) within the 32-bit
// range. Fed a character at a time, so that an item of any length costs no
// more memory than a short one.

enum class Item { Number, NotNumber, OutOfRange };

// shown is filled as the item is read, not cleared for every item.
struct NumberItem {  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::size_t length = 0;
  bool negative = false;
  bool digits = false;
  bool other = false;
  long long magnitude = 0;

  // Enough to show any 32-bit number in full, and bounded however long the
  // item really is.
  static constexpr std::size_t kShownChars = 40;
  char shown[kShownChars];  // the item as typed, its first kShownChars

  void Add(char c) {
    if (length < kShownChars) shown[length] = c;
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
  }

  // What the item is; for a Number, value holds it.
  Item Kind(int& value) const;

  // Why the item is not a number, quoting it: "expected a number, got ..."
  // or "number out of range (...), got ...".
  std::string Fault() const;
};

// text in double quotes, with every byte that a terminal could take for
// something other than text written as \xNN.
std::string Quoted(const std::string& text);

}  // namespace solver
