#include "levels/distances.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace solver {

namespace {

// spread[b]: the byte b of a bitmap as the four bytes of distances its eight
// ranks take, each set bit a nibble 1; times n, a nibble n.
struct Spread {
  std::uint32_t spread[256];
  constexpr Spread() : spread{} {
    for (int b = 0; b < 256; b++)
      for (int k = 0; k < 8; k++)
        if (b >> k & 1) spread[b] |= std::uint32_t{1} << (4 * k);
  }
};
constexpr Spread kSpread;

}  // namespace

void MarkLevelWords(const std::uint64_t* level, int low_word, int high_word, int n, std::uint8_t* distances) {
  // Every rank is marked once, over nibbles still 0, so OR writes it: 16
  // ranks, 8 bytes of distances, at a time.
  const auto times = static_cast<std::uint64_t>(n);
  for (int w = low_word; w < high_word; w++) {
    const std::uint64_t bits = level[w];
    if (!bits) continue;
    for (int k = 0; k < 4; k++) {
      const auto sixteen = static_cast<std::uint32_t>(bits >> (16 * k)) & 0xffff;
      if (!sixteen) continue;
      const std::uint64_t nibbles =
          (kSpread.spread[sixteen & 0xff] | std::uint64_t{kSpread.spread[sixteen >> 8]} << 32) * times;
      std::uint8_t* eight = distances + (static_cast<std::ptrdiff_t>(w) * 32 + static_cast<std::ptrdiff_t>(k) * 8);
      std::uint64_t old = 0;
      std::memcpy(&old, eight, sizeof old);
      old |= nibbles;
      std::memcpy(eight, &old, sizeof old);
    }
  }
}

}  // namespace solver
