#pragma once

#include "pattern/pattern.h"

namespace solver {

// A move digit of the classic shape: '1' to '6'.
inline bool IsMoveDigit(char c) { return c >= '1' && c <= '0' + kMoves; }

// Makes the moves of a move string in order, writing the pattern after each
// into steps[i] when steps is given, and returns how many were made: count,
// or the index of the first character that is no move of the shape, with P
// as the moves before it left it.
[[nodiscard]] int ApplyMoves(Shape shape, Pattern& P, const char* moves, int count, Pattern* steps = nullptr);

}  // namespace solver
