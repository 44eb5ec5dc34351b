#include "child.h"

#include <bit>
#include <vector>

namespace {

// The delta of move m for one block. The block is read as the digits of
// positions m to m + 5 of a pattern whose later positions hold the rest of
// the values in ascending order (their digits 0); the digits are the ones
// Num would give. Only the values' order among positions m to 11 matters,
// so they are taken from 0 to 11 - m.
int Delta(int m, int block) {
  const int values = 12 - m;
  int digit[6];
  for (int k = 5, rest = block; k >= 0; k--) {
    digit[k] = rest % (values - k);
    rest /= values - k;
  }
  unsigned unplaced = (1U << values) - 1;
  int value[6];
  for (int k = 0; k < 6; k++) {
    unsigned bits = unplaced;
    for (int skip = digit[k]; skip > 0; skip--) bits &= bits - 1;
    value[k] = std::countr_zero(bits);
    unplaced &= ~(1U << value[k]);
  }
  // The reversed block, digit by digit: how many values still unplaced are
  // smaller than the one placed here.
  unplaced = (1U << values) - 1;
  int new_block = 0;
  for (int k = 0; k < 6; k++) {
    int v = value[5 - k];
    new_block = new_block * (values - k) + std::popcount(unplaced & ((1U << v) - 1));
    unplaced &= ~(1U << v);
  }
  return (new_block - block) * kBlockWeight[m];
}

ChildSteps MakeSteps() {
  static std::vector<int> deltas[kMoves + 1];
  ChildSteps steps{};
  for (int m = 1; m <= kMoves; m++) {
    deltas[m].resize(kBlocks[m]);
    for (int block = 0; block < kBlocks[m]; block++) deltas[m][block] = Delta(m, block);
    steps.delta[m] = deltas[m].data();
  }
  return steps;
}

}  // namespace

const ChildSteps& Steps() {
  static const ChildSteps steps = MakeSteps();
  return steps;
}
