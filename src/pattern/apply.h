#pragma once

#include "pattern/pattern.h"

namespace solver {

// A move digit: '1' to '6'.
inline bool IsMoveDigit(char c) { return c >= '1' && c <= '0' + kMoves; }

// Makes the moves of a digit string in order, writing the pattern after each
// into steps[i] when steps is given. Returns the index of the first character
// that is no move digit, with P as the moves before it left it, or -1 once
// all are made.
int ApplyMoves(Pattern& P, const char* moves, int count, Pattern* steps = nullptr);

}  // namespace solver
