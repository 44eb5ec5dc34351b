#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pattern/pattern.h"

namespace solver {

// Division by a number fixed at run time, as the compiler divides by a
// constant: for 0 <= n < 2^31 and 1 <= d < 2^31, with l = ceil(log2 d) and
// M = floor(2^(31 + l) / d) + 1, n / d is (n * M) >> (31 + l) exactly
// (Granlund and Montgomery, "Division by invariant integers using
// multiplication", 1994), and n * M stays below 2^63.
struct Divisor {
  std::uint64_t magic = 1;
  unsigned shift = 0;
  unsigned d = 1;

  explicit Divisor(unsigned divisor = 1) : d(divisor) {
    unsigned l = 0;
    while ((std::uint64_t{1} << l) < divisor) l++;
    shift = 31 + l;
    magic = (std::uint64_t{1} << shift) / divisor + 1;
  }
  unsigned Of(unsigned n) const { return static_cast<unsigned>((n * magic) >> shift); }
  unsigned Rest(unsigned n) const { return n - Of(n) * d; }
};

// The deltas of move m of the shape, child rank minus parent rank, for each
// of its BlockCount(shape, m) blocks in ascending order, into out.
void WriteDeltas(Shape shape, int m, int* out);

// The rank step of a move for any shape, as pattern/child.h does it for the
// classic one with its constants compiled in: move m rewrites only the W rank digits of the positions it
// reverses, and those digits, read as one mixed-radix number (the block),
// fix the reversed block's digits. So a child's rank is its parent's plus a
// delta looked up by move and block. A move with more blocks than
// kMostDeltas, or than a quarter of the shape's ranks (a wide window, whose
// deltas would cost more than the table they serve), unranks, reverses and
// ranks instead.
class ShapeSteps {
 public:
  static constexpr int kMostDeltas = 1 << 25;  // 128 MB of deltas for a move

  explicit ShapeSteps(Shape shape);

  Shape shape() const { return shape_; }

  // The rank of the child of rank r by move m, 1 to the shape's moves.
  int Child(int r, int m) const {
    const Move& step = move_[m];
    if (step.delta.empty()) return Slow(r, m);
    return r + step.delta[step.blocks.Rest(step.weight.Of(static_cast<unsigned>(r)))];
  }

  // The blocks of a word's first rank, from which those of the word's other
  // ranks follow by one small division a move rather than two large ones.
  struct WordBlocks {
    unsigned rest[kMostMoves + 1];   // the first rank's rest within its run
    unsigned block[kMostMoves + 1];  // and its block
  };
  void StartWord(int first, WordBlocks& word) const {
    for (int m = 1; m <= moves_; m++) {
      const Move& step = move_[m];
      const unsigned q = step.weight.Of(static_cast<unsigned>(first));
      word.rest[m] = static_cast<unsigned>(first) - q * step.weight.d;
      word.block[m] = step.blocks.Rest(q);
    }
  }
  // The child by move m of rank r, the word's first rank plus b.
  int ChildInWord(int r, int b, int m, const WordBlocks& word) const {
    const Move& step = move_[m];
    if (step.delta.empty()) return Slow(r, m);
    unsigned block = word.block[m] + step.weight.Of(word.rest[m] + static_cast<unsigned>(b));
    if (block >= step.blocks.d) block = step.blocks.Rest(block);
    return r + step.delta[block];
  }

  // The ranks of r's children by moves 1 to the shape's moves.
  void Children(int r, int* child) const {
    for (int m = 1; m <= moves_; m++) child[m - 1] = Child(r, m);
  }

  // Where rank r's move-m delta stays the same: runs of this many ranks,
  // aligned to it; 1 for a move without deltas.
  int Run(int m) const { return move_[m].delta.empty() ? 1 : static_cast<int>(move_[m].weight.d); }

  // The block of rank r for move m, and the delta of a block; for a move with
  // deltas only.
  int Block(int r, int m) const {
    return static_cast<int>(move_[m].blocks.Rest(move_[m].weight.Of(static_cast<unsigned>(r))));
  }
  int Blocks(int m) const { return static_cast<int>(move_[m].blocks.d); }
  int Delta(int m, int block) const { return move_[m].delta[static_cast<std::size_t>(block)]; }
  bool HasDeltas(int m) const { return !move_[m].delta.empty(); }

 private:
  struct Move {
    Divisor weight;  // BlockWeight(shape, m)
    Divisor blocks;  // BlockCount(shape, m)
    std::vector<int> delta;
  };
  int Slow(int r, int m) const;

  Shape shape_;
  int moves_;
  Move move_[kMostMoves + 1];
};

}  // namespace solver
