#include "pattern/child.h"

#include <bit>

namespace solver {

namespace {

constexpr int kAllBlocks = kBlocks[1] + kBlocks[2] + kBlocks[3] + kBlocks[4] + kBlocks[5] + kBlocks[6];

// Writes the deltas of move m for every block, in ascending block order.
// Only the values' order among positions m to 11 matters, so they are taken
// from 0 to 11 - m; the block's digit at position m + k is the number of
// values not yet placed that are smaller than the one placed there. Placing
// the six values depth first, each time the smallest unplaced one first,
// meets the blocks in ascending order.
class BlockDeltas {
 public:
  BlockDeltas(int m, int* out) : m_(m), values_(12 - m), out_(out) {
    // weight_[k]: the weight of digit k within the block.
    weight_[5] = 1;
    for (int k = 4; k >= 0; k--) weight_[k] = weight_[k + 1] * (values_ - k - 1);
  }

  void Place(int k, unsigned unplaced) {
    if (k == 6) {
      Write();
      return;
    }
    for (unsigned bits = unplaced; bits; bits &= bits - 1) {
      value_[k] = std::countr_zero(bits);
      Place(k + 1, unplaced & ~(1U << value_[k]));
    }
  }

  void Run() { Place(0, (1U << values_) - 1); }

 private:
  // The reversed block puts value_[i] at digit 5 - i, where its digit is the
  // value less the smaller ones already placed before it, that is placed at
  // positions i + 1 to 5 of the original block.
  void Write() {
    unsigned later = 0;
    int reversed = 0;
    for (int i = 5; i >= 0; i--) {
      const int smaller_placed = std::popcount(later & ((1U << value_[i]) - 1));
      reversed += (value_[i] - smaller_placed) * weight_[5 - i];
      later |= 1U << value_[i];
    }
    out_[block_] = (reversed - block_) * kBlockWeight[m_];
    block_++;
  }

  int m_;
  int values_;
  int* out_;
  int block_ = 0;
  int weight_[6] = {};
  int value_[6] = {};
};

ChildSteps MakeSteps() {
  // All six delta tables in one static block: nothing to allocate, so
  // nothing that can fail once the program runs.
  static int deltas[kAllBlocks];
  ChildSteps steps{};
  int* next = deltas;
  for (int m = 1; m <= kMoves; m++) {
    BlockDeltas(m, next).Run();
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

}  // namespace solver
