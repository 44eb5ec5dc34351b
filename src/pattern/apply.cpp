#include "pattern/apply.h"

namespace solver {

int ApplyMoves(Pattern& P, const char* moves, int count, Pattern* steps) {
  for (int i = 0; i < count; i++) {
    if (!IsMoveDigit(moves[i])) return i;
    move(P.data(), moves[i] - '0');
    if (steps) steps[i] = P;
  }
  return -1;
}

}  // namespace solver
