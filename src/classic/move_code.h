#pragma once

#include <cstdint>

#include "pattern/pattern.h"

namespace solver {

// The move code of a pattern is 0 while it has not been reached and 1 for the
// solved pattern. The child of a pattern with code c by move m (1 to 6) gets
// 6c + m - 5, so code - 1 is the move sequence from the solved pattern written
// in base 6 with digits 1 to 6, first move most significant. Fifteen moves keep
// a code below 6^16.

constexpr std::uint64_t kBase = kMoves;

constexpr std::uint64_t ChildCode(std::uint64_t c, int m) {
  return kBase * c + static_cast<std::uint64_t>(m) - (kBase - 1);
}

// The last move of a code greater than 1: its lowest base-6 digit, 6 for 0.
inline int LastMove(std::uint64_t code) {
  int d = static_cast<int>((code - 1) % kBase);
  return d == 0 ? kMoves : d;
}

// The code before the last move: the inverse of ChildCode.
inline std::uint64_t ParentCode(std::uint64_t code) { return (code + kBase - 2) / kBase; }

}  // namespace solver
