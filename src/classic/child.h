#pragma once

#include "pattern/pattern.h"

namespace solver {

// The rank step of a move, without unranking. Move m rewrites only the six
// rank digits of the positions it reverses: the digits before them see the
// same values to their right, and the digits after them see the same suffix.
// Those six digits read as one mixed-radix number, the window value, fix
// the reversed window's digits. So the child's rank is the parent's plus a
// delta looked up by move and window value.

// Rank weight of the window's last digit, (6 - m)!, and the number of
// values the window can take, (12 - m)! / (6 - m)!; constants, so that the divisions
// below compile to multiplications.
struct ClassicWindows {
  int weight[kMoves + 1];
  int count[kMoves + 1];
};
inline constexpr ClassicWindows kClassicWindows = [] {
  ClassicWindows windows{};
  for (int m = 1; m <= kMoves; m++) {
    windows.weight[m] = static_cast<int>(WindowWeight(kClassic, m));
    windows.count[m] = static_cast<int>(WindowValues(kClassic, m));
  }
  return windows;
}();
inline constexpr const int (&kWindowWeight)[kMoves + 1] = kClassicWindows.weight;
inline constexpr const int (&kWindowValues)[kMoves + 1] = kClassicWindows.count;

struct ChildSteps {
  // delta[m][window value]: child rank minus parent rank, 2.3 MB in all.
  const int* delta[kMoves + 1];
};

// Built once, on first use (a few milliseconds).
const ChildSteps& Steps();

template <int m>
inline int Child(const ChildSteps& steps, int r) {
  return r + steps.delta[m][r / kWindowWeight[m] % kWindowValues[m]];
}

// The ranks of the six children of rank r (1 at position 0), by move 1 to 6.
inline void Children(const ChildSteps& steps, int r, int* child) {
  child[0] = Child<1>(steps, r);
  child[1] = Child<2>(steps, r);
  child[2] = Child<3>(steps, r);
  child[3] = Child<4>(steps, r);
  child[4] = Child<5>(steps, r);
  child[5] = Child<6>(steps, r);
}

}  // namespace solver
