#include "pattern/steps.h"

#include <algorithm>
#include <bit>

namespace solver {

namespace {

// Writes the deltas of move m for every block, in ascending block order:
// only the values' order among positions m to N - 1 matters, so they are taken from 0 to N - 1 - m; the
// block's digit at position m + k is the number of values not yet placed
// that are smaller than the one placed there, and placing the W values depth
// first, the smallest unplaced one first, meets the blocks in ascending
// order.
struct BlockDeltas {
  int window = 0;
  int values = 0;
  std::int64_t weight_of_block = 0;
  int* out = nullptr;
  unsigned shift = 0;
  std::int64_t block = 0;
  std::int64_t weight[kMostPieces] = {};
  int value[kMostPieces] = {};

  void Place(int k, unsigned unplaced) {
    if (k == window) {
      Write();
      return;
    }
    for (unsigned bits = unplaced; bits; bits &= bits - 1) {
      value[k] = std::countr_zero(bits);
      Place(k + 1, unplaced & ~(1U << value[k]));
    }
  }

  // The reversed block puts value[i] at digit W - 1 - i, where its digit is
  // the value less the smaller ones placed after it in the original block.
  void Write() {
    unsigned later = 0;
    std::int64_t reversed = 0;
    for (int i = window - 1; i >= 0; i--) {
      const int smaller_placed = std::popcount(later & ((1U << value[i]) - 1));
      reversed += (value[i] - smaller_placed) * weight[window - 1 - i];
      later |= 1U << value[i];
    }
    out[block] = static_cast<int>(((reversed - block) * weight_of_block) >> shift);
    block++;
  }
};

}  // namespace

// NOLINTNEXTLINE(readability-non-const-parameter): written by the placing
void WriteDeltas(Shape shape, int m, int* out, unsigned shift) {
  const int N = shape.pieces;
  const int W = shape.window;
  BlockDeltas deltas{W, N - m, BlockWeight(shape, m), out, shift};
  // weight[k] is the weight of digit k within the block: the product of the
  // radices of the digits after it.
  deltas.weight[W - 1] = 1;
  for (int k = W - 2; k >= 0; k--) deltas.weight[k] = deltas.weight[k + 1] * (N - m - k - 1);
  deltas.Place(0, (1U << (N - m)) - 1);
}

ShapeSteps::ShapeSteps(Shape shape)
    : shape_(shape), moves_(shape.moves()), wide_(RanksOf(shape) > (std::int64_t{1} << 31)) {
  for (int m = 1; m <= moves_; m++) {
    Move& step = move_[m];
    step.weight = Divisor(static_cast<std::uint64_t>(BlockWeight(shape, m)));
    step.blocks = Divisor(static_cast<std::uint64_t>(BlockCount(shape, m)));
    const std::int64_t most = std::min(std::max<std::int64_t>(kMostDeltas, RanksOf(shape) / 16), RanksOf(shape) / 4);
    // The blocks are those of an index of every arrangement.
    if (ParityClasses(shape) || step.blocks.d > static_cast<std::uint64_t>(most)) continue;
    // A delta is below (N - m)! in size; past 32 bits, shifted.
    const std::int64_t largest = kFactorial[shape.pieces - m];
    step.shift = largest < (std::int64_t{1} << 31)
                     ? 0
                     : static_cast<unsigned>(std::countr_zero(static_cast<std::uint64_t>(BlockWeight(shape, m))));
    if ((largest >> step.shift) >= (std::int64_t{1} << 31)) continue;
    step.delta.resize(static_cast<std::size_t>(step.blocks.d));
    WriteDeltas(shape, m, step.delta.data(), step.shift);
  }
}

std::int64_t ShapeSteps::Slow(std::int64_t r, int m) const {
  Pattern P{};
  Unrank(shape_, r, P.data());
  Reverse(shape_, P.data(), m);
  return Rank(shape_, P.data());
}

}  // namespace solver
