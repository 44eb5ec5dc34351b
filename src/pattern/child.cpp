#include "child.h"

#include <vector>

namespace {

ChildSteps MakeSteps() {
  static std::vector<int> deltas[kMoves + 1];
  ChildSteps steps{};
  for (int m = 1; m <= kMoves; m++) {
    deltas[m].resize(kBlocks[m]);
    // The pattern of rank block * weight has the block's digits and 0
    // everywhere else; its child shows the block's new digits.
    int P[kPositions];
    for (int block = 0; block < kBlocks[m]; block++) {
      int r = block * kBlockWeight[m];
      Pat(r, P);
      move(P, m);
      deltas[m][block] = Num(P) - r;
    }
    steps.delta[m] = deltas[m].data();
  }
  return steps;
}

}  // namespace

const ChildSteps& Steps() {
  static const ChildSteps steps = MakeSteps();
  return steps;
}
