/*
 * Turns the flags and magnitude that NumberItem::Add gathered into a verdict and a value, or into
 * a message quoting the item with unprintable bytes escaped.
 */
#include "text/number.h"

#include <climits>

namespace solver {

Item NumberItem::Kind(int& value) const {
  // A lone sign has no digits, so it ends here too.
  if (other || !digits) return Item::NotNumber;
  const long long number = negative ? -magnitude : magnitude;
  if (number < INT_MIN || number > INT_MAX) return Item::OutOfRange;
  value = static_cast<int>(number);
  return Item::Number;
}

std::string NumberItem::Fault() const {
  std::string item = Quoted(std::string(shown, length < kShownChars ? length : kShownChars));
  // The dots go inside the closing quote.
  if (length > kShownChars) item.insert(item.size() - 1, "...");
  int value = 0;
  if (Kind(value) == Item::OutOfRange) return "number out of range (-2147483648 to 2147483647), got " + item;
  return "expected a number, got " + item;
}

std::string Quoted(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (char ch : text) {
    // Unsigned, so that byte 0xe9 indexes kHex with 14 and 9, not with a negative number.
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

}  // namespace solver
