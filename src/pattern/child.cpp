#include "child.h"

#include <bit>

namespace {

// The delta of move m for one block, given also as its six digits. The
// block is read as the digits of positions m to m + 5 of a pattern whose
// later positions hold the rest of the values in ascending order (their
// digits 0); the digits are the ones Num would give. Only the values' order
// among positions m to 11 matters, so they are taken from 0 to 11 - m.
int Delta(int m, int block, const int* digit) {
  const int values = 12 - m;
  unsigned unplaced = (1U << values) - 1;
  int value[6];
  for (int k = 0; k < 6; k++) {
    unsigned bits = unplaced;
    for (int skip = digit[k]; skip > 0; skip--) bits &= bits - 1;
    value[k] = std::countr_zero(bits);
    unplaced &= ~(1U << value[k]);
  }
  // The reversed block, digit by digit: how many values still unplaced are
  // smaller than the one placed here, that is the value less the smaller
  // ones placed before it.
  int new_block = 0;
  for (int k = 0; k < 6; k++) {
    int v = value[5 - k];
    int smaller_placed = 0;
    for (int j = 0; j < k; j++) smaller_placed += value[5 - j] < v;
    new_block = new_block * (values - k) + v - smaller_placed;
  }
  return (new_block - block) * kBlockWeight[m];
}

constexpr int kAllBlocks = kBlocks[1] + kBlocks[2] + kBlocks[3] + kBlocks[4] + kBlocks[5] + kBlocks[6];

ChildSteps MakeSteps() {
  // All six delta tables in one static block: nothing to allocate, so
  // nothing that can fail once the program runs.
  static int deltas[kAllBlocks];
  ChildSteps steps{};
  int* next = deltas;
  for (int m = 1; m <= kMoves; m++) {
    // The blocks in ascending order, their digits counted up like an
    // odometer: digit k runs from 0 to 11 - m - k.
    int digit[6] = {0, 0, 0, 0, 0, 0};
    for (int block = 0; block < kBlocks[m]; block++) {
      next[block] = Delta(m, block, digit);
      for (int k = 5; k >= 0 && ++digit[k] == 12 - m - k; k--) digit[k] = 0;
    }
    steps.delta[m] = next;
    next += kBlocks[m];
  }
  return steps;
}

}  // namespace

const ChildSteps& Steps() {
  static const ChildSteps steps = MakeSteps();
  return steps;
}
