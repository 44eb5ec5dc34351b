#include "classic/solution.h"

#include <bit>

#include "classic/move_code.h"

namespace solver {

namespace {

// first[d] is the smallest code of d moves, all of them move 1:
// 1 + (6^d - 1) / 5.
struct FirstCodes {
  std::uint64_t first[kLevels + 1];
  constexpr FirstCodes() : first{} {
    first[0] = 1;
    for (int d = 1; d <= kLevels; d++) first[d] = ChildCode(first[d - 1], 1);
  }
};
constexpr FirstCodes kFirstCodes;

// Two moves at a time: for a code c of at least two moves, the last move m
// and the one before it m' fix (c - 1) mod 36 = (6m' + m) mod 36, and the
// code two moves back is (c + 28) / 36.
struct MovePairs {
  char digits[36][2];
  constexpr MovePairs() : digits{} {
    for (int before = 1; before <= kMoves; before++)
      for (int last = 1; last <= kMoves; last++) {
        digits[(6 * before + last) % 36][0] = static_cast<char>('0' + last);
        digits[(6 * before + last) % 36][1] = static_cast<char>('0' + before);
      }
  }
};
constexpr MovePairs kMovePairs;

// by_width[w]: the distance of the smallest code of bit width w, 2^(w - 1).
// The first codes grow sixfold a move and the codes of one width only
// twofold, so a width spans at most two distances: one comparison tells.
struct DistanceByWidth {
  int by_width[65];
  constexpr DistanceByWidth() : by_width{} {
    for (int w = 1; w <= 64; w++) {
      const std::uint64_t smallest = std::uint64_t{1} << (w - 1);
      int d = 0;
      while (d < kLevels && smallest >= kFirstCodes.first[d + 1]) d++;
      by_width[w] = d;
    }
  }
};
constexpr DistanceByWidth kDistanceByWidth;

}  // namespace

int Distance(std::uint64_t code) {
  if (code <= 1) return 0;
  const int d = kDistanceByWidth.by_width[std::bit_width(code)];
  return d < kLevels && code >= kFirstCodes.first[d + 1] ? d + 1 : d;
}

int MoveDigits(std::uint64_t code, char* digits) {
  int left = Distance(code);
  const int moves = left;
  for (; left >= 2; left -= 2) {
    const char* pair = kMovePairs.digits[(code - 1) % 36];
    *digits++ = pair[0];
    *digits++ = pair[1];
    code = (code + 28) / 36;
  }
  if (left == 1) *digits = static_cast<char>('0' + LastMove(code));
  return moves;
}

}  // namespace solver
