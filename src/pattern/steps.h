#pragma once

#include <vector>

#include "pattern/pattern.h"

namespace solver {

// The rank step of a move for any shape, as pattern/child.h does it for the
// classic one: move m rewrites only the W rank digits of the positions it
// reverses, and those digits, read as one mixed-radix number (the block),
// fix the reversed block's digits. So a child's rank is its parent's plus a
// delta looked up by move and block, where the deltas of a move fit in
// kMostDeltas entries; a move with more blocks than that (a wide window
// over many pieces) unranks, reverses and ranks instead.
class ShapeSteps {
 public:
  static constexpr int kMostDeltas = 1 << 22;  // 16 MB of deltas for a move

  explicit ShapeSteps(Shape shape);

  Shape shape() const { return shape_; }

  // The rank of the child of rank r by move m, 1 to the shape's moves.
  int Child(int r, int m) const {
    const Move& step = move_[m];
    if (step.delta.empty()) return Slow(r, m);
    return r + step.delta[static_cast<unsigned>(r) / step.weight % step.blocks];
  }

  // The ranks of r's children by moves 1 to the shape's moves.
  void Children(int r, int* child) const {
    for (int m = 1; m <= moves_; m++) child[m - 1] = Child(r, m);
  }

  // Where rank r's move-m delta stays the same: runs of this many ranks,
  // aligned to it; 1 for a move without deltas.
  int Run(int m) const { return move_[m].delta.empty() ? 1 : static_cast<int>(move_[m].weight); }

 private:
  struct Move {
    unsigned weight = 1;  // the rank weight of the block's last digit, (N - m - W)!
    unsigned blocks = 1;  // the values the block can take, (N - m)! / (N - m - W)!
    std::vector<int> delta;
  };
  int Slow(int r, int m) const;

  Shape shape_;
  int moves_;
  Move move_[kMostMoves + 1];
};

}  // namespace solver
