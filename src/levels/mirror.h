#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "levels/no_deltas.h"
#include "pattern/shape.h"
#include "pattern/steps.h"

// An index of mirror classes: a pattern and its mirror image (positions 1
// to N - 1 read from the right, pieces 2 to N numbered from the other end)
// are as far from solved, so they share one cell, about half the cells of
// an index of every arrangement. A pattern its own mirror is a class of one.
// The level build runs over it as over a shape's index, with these steps in
// place of the shape's; a level's classes count one pattern or two.
//
// With x the pieces at positions 1 to N - 1 less 2 (values 0 to n - 1, n =
// N - 1), the mirror is x'[i] = n - 1 - x[n - 1 - i], so the sums of the
// pairs of positions from either end, x[k] + x[n - 1 - k] - (n - 1), change
// sign. A class's canonical pattern is the one whose first sum not 0 is
// below 0 (or its only one, if every sum is 0). Its rank is read pair by
// pair from the outside in: a pair of sum 0 (a tie) is one of T values, and
// the pattern within it, relabelled, is a class of the pattern two pieces
// shorter; a pair of sum below 0 fixes the class, and the positions within
// it are ranked in lexicographic order. So a ring of s values holds
//   classes(s) = T(s) classes(s - 2) + pairs(s) (s - 2)!
// ranks, the ties first: the solved pattern, all ties, has rank 0.
//
// The index covers every arrangement, even where the moves reach only half
// of them or keep parity classes: those ranks stay unreached.

namespace solver {

// The arrangements that are their own mirror image: (n/2)! 2^(n/2) of them
// for n = N - 1 even, ((n-1)/2)! 2^((n-1)/2) for n odd, a tie in each pair.
constexpr std::int64_t SelfMirrorOf(Shape shape) {
  std::int64_t self = 1;
  for (int s = shape.pieces - 1; s > 1; s -= 2) self *= s % 2 == 0 ? s : s - 1;
  return self;
}
// The mirror classes of the shape's arrangements.
constexpr std::int64_t MirrorClassesOf(Shape shape) { return (kFactorial[shape.pieces - 1] + SelfMirrorOf(shape)) / 2; }
static_assert(MirrorClassesOf(Shape{15, 6}) == 43589468160);

// Whether mirror classes take fewer cells than the shape's own index: where
// that is of every arrangement (an even window of 2 mod 4), about half as
// many; the even half and the parity classes are smaller already.
constexpr bool MirrorClassesPay(Shape shape) { return !ParityClasses(shape) && !HalfIndex(shape); }

class MirrorSteps : public NoDeltas {
 public:
  explicit MirrorSteps(Shape shape);

  Shape shape() const { return shape_; }
  int moves() const { return shape_.moves(); }
  std::int64_t ranks() const { return classes_[n_]; }

  // The class rank of the pattern whose positions 1 to N - 1 hold x[0..n)
  // (pieces less 2).
  std::int64_t Rank(const std::uint8_t* x) const;
  // The canonical pattern of rank r into x[0..n).
  void Unrank(std::int64_t r, std::uint8_t* x) const;
  // The class rank of x after move m.
  std::int64_t Moved(const std::uint8_t* x, int m) const;
  std::int64_t Child(std::int64_t r, int m) const {
    std::uint8_t x[kMostIndexedPieces];
    Unrank(r, x);
    return Moved(x, m);
  }
  // Whether x is its own mirror image.
  bool SelfMirror(const std::uint8_t* x) const;
  // The ranks of the classes of one pattern, ascending (SelfMirrorOf).
  std::vector<std::int64_t> SelfMirrorRanks() const;

  // What the level build's kernels ask of any steps (as an index of
  // placements answers them): every child is made from its rank's pieces,
  // unranked once for all its moves
  // (or stepped to from the rank before).
  static bool half() { return false; }
  static bool wide() { return true; }
  // Most classes' outermost pair is not a tie (84 of 98 pairs for fifteen
  // pieces), and a move that leaves both ends alone keeps it, and the class
  // its pattern: their children are ranked within the pair's block, as the
  // children of the pattern two pieces shorter in its own index, by its
  // deltas. So where that index is of every arrangement, a word within one
  // such block takes those moves' children from the shorter shape's steps;
  // the others, and the moves at the ends, from its canonical pattern,
  // unranked once for all its moves.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): StartWord fills the shorter shape's
  struct WordWindows {
    mutable std::int64_t rank = -1;
    mutable std::uint8_t x[kMostIndexedPieces] = {};
    bool within = false;            // the word lies in one block of a pair
    std::int64_t base = 0;          // that block's first rank
    ShapeSteps::WordWindows inner;  // filled by StartWord
  };
  template <bool kWide, bool kHalf>
  void StartWord(std::int64_t first, WordWindows& word) const {
    word.rank = -1;
    word.within = false;
    if (!inner_ || first < tie_ranks_) return;
    const auto block = static_cast<std::int64_t>(by_inner_.OfRank(static_cast<std::uint64_t>(first - tie_ranks_)));
    word.base = tie_ranks_ + (block * inner_ranks_);
    if (first + 64 > word.base + inner_ranks_) return;
    word.within = true;
    if (inner_->wide())
      inner_->StartWord<true, false>(first - word.base, word.inner);
    else
      inner_->StartWord<false, false>(first - word.base, word.inner);
  }
  template <bool kHalf>
  int At(std::int64_t /*r*/, int b) const {
    return b;
  }
  template <bool kWide, bool kHalf>
  std::int64_t ChildInWord(std::int64_t r, int at, int m, const WordWindows& word) const {
    if (word.within && by_inner_move_[m]) {
      const std::int64_t inside = r - word.base;
      return word.base + (inner_->wide() ? inner_->ChildInWord<true, false>(inside, at, m - 1, word.inner)
                                         : inner_->ChildInWord<false, false>(inside, at, m - 1, word.inner));
    }
    if (word.rank != r) {
      // Within a pair's block the next rank is the next arrangement of the
      // positions within the pair: stepped to from the last one made.
      if (word.within && word.rank >= 0 && word.rank < r && r - word.rank < 64) {
        for (; word.rank < r; word.rank++) std::next_permutation(word.x + 1, word.x + n_ - 1);
      } else {
        Unrank(r, word.x);
        word.rank = r;
      }
    }
    return Moved(word.x, m);
  }
  std::int64_t owned_ranks() const { return ranks(); }

 private:
  // The rank of a canonical x from ring k (positions k to n - 1 - k) in,
  // values `taken` (bits) already placed outside it.
  std::int64_t RankFrom(const std::uint8_t* x, int k, std::uint32_t taken) const;

  Shape shape_;
  int n_;
  std::int64_t classes_[kMostIndexedPieces + 1] = {};  // by ring size s
  Divisor by_factorial_[kMostIndexedPieces + 1];       // (s - 2)!, by s
  Divisor by_classes_[kMostIndexedPieces + 1];         // classes(s - 2), by s
  Divisor by_radix_[kMostIndexedPieces + 1];           // s, by s
  // Of a ring of s values: the pairs (a, b), a != b and a + b < s - 1, in
  // order of a then b, numbered; and each number's pair.
  std::vector<std::int16_t> pair_index_;  // [s][a][b]
  std::vector<std::uint8_t> pair_of_;     // [s][index][2]
  int pairs_[kMostIndexedPieces + 1] = {};
  int ties_[kMostIndexedPieces + 1] = {};
  // The steps of the pattern two pieces shorter, where its index is of
  // every arrangement and it has a move; and its ranks.
  const ShapeSteps* inner_ = nullptr;
  bool by_inner_move_[kMostMoves + 1] = {};  // moves 2 to the last but one, where the shorter one has deltas
  std::int64_t tie_ranks_ = 0;               // the classes whose outermost pair is a tie
  std::int64_t inner_ranks_ = 1;
  Divisor by_inner_;
};

// Counts a build's patterns level by level from its classes: each class
// two patterns, less one for each class of one pattern first reached at the
// level, found in the two-bit cells of the build.
class MirrorCount {
 public:
  explicit MirrorCount(const MirrorSteps& steps) : self_(steps.SelfMirrorRanks()), level_(self_.size(), -1) {}
  // The patterns of level n, of `classes` classes, as the cells hold it
  // just after it is built.
  std::int64_t Patterns(int n, std::int64_t classes, const std::uint8_t* cells);

 private:
  std::vector<std::int64_t> self_;
  std::vector<std::int8_t> level_;  // -1 until reached
};

}  // namespace solver
