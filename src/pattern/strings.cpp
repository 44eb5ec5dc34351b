/*
 * Writes a 192-bit count in decimal by dividing it by 10 until nothing is left, so a count of 0
 * still gives one digit.
 */
#include "pattern/strings.h"

#include <algorithm>

namespace solver {

std::string CountText(PathCount count) {
  // Long division by 10, the most significant 32 bits first.
  std::uint32_t part[6];
  for (std::size_t i = 0; i < 3; i++) {
    part[2 * i] = static_cast<std::uint32_t>(count.word[i]);
    part[2 * i + 1] = static_cast<std::uint32_t>(count.word[i] >> 32);
  }
  std::string digits;
  for (;;) {
    std::uint64_t rest = 0;
    bool zero = true;
    for (int i = 5; i >= 0; i--) {
      // rest is at most 9, so value stays below 10 * 2^32 and its quotient fits in 32 bits again.
      const std::uint64_t value = (rest << 32) | part[i];
      part[i] = static_cast<std::uint32_t>(value / 10);
      rest = value % 10;
      zero = zero && part[i] == 0;
    }
    digits.push_back(static_cast<char>('0' + rest));
    if (zero) break;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace solver
