#pragma once

#include "pattern/pattern.h"

namespace solver {

// The rank step of a move, without unranking. Move m rewrites only the six
// rank digits of the positions it reverses: the digits before them see the
// same values to their right, and the digits after them see the same suffix.
// Those six digits read as one mixed-radix number, the block, fix the
// reversed block's digits. So the child's rank is the parent's plus a delta
// looked up by move and block.

// Rank weight of the block's last digit, (6 - m)!, and the number of values
// the block can take, (12 - m)! / (6 - m)!; constants, so that the divisions
// below compile to multiplications.
struct ClassicBlocks {
  int weight[kMoves + 1];
  int count[kMoves + 1];
};
inline constexpr ClassicBlocks kClassicBlocks = [] {
  ClassicBlocks blocks{};
  for (int m = 1; m <= kMoves; m++) {
    blocks.weight[m] = static_cast<int>(BlockWeight(kClassic, m));
    blocks.count[m] = static_cast<int>(BlockCount(kClassic, m));
  }
  return blocks;
}();
inline constexpr const int (&kBlockWeight)[kMoves + 1] = kClassicBlocks.weight;
inline constexpr const int (&kBlocks)[kMoves + 1] = kClassicBlocks.count;

struct ChildSteps {
  // delta[m][block]: child rank minus parent rank, 2.3 MB in all.
  const int* delta[kMoves + 1];
};

// Built once, on first use (a few milliseconds).
const ChildSteps& Steps();

template <int m>
inline int Child(const ChildSteps& steps, int r) {
  return r + steps.delta[m][r / kBlockWeight[m] % kBlocks[m]];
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
