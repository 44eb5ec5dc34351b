/*
 * Replays move characters as in-place window reversals of a pattern.
 */
#include "pattern/apply.h"

namespace solver {

int ApplyMoves(Shape shape, Pattern& P, const char* moves, int count, Pattern* steps) {
  for (int i = 0; i < count; i++) {
    const int m = MoveOfChar(shape, moves[i]);
    // Returns before Reverse, so steps[i] onward stays unwritten.
    if (m == 0) return i;
    Reverse(shape, P.data(), m);
    if (steps) steps[i] = P;
  }
  return count;
}

}  // namespace solver
