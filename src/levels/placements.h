#pragma once

#include <cstdint>
#include <vector>

#include "levels/no_deltas.h"
#include "pattern/shape.h"
#include "pattern/steps.h"

// An index of k-piece placements: where k chosen pieces stand, the others
// told apart from none of them. It is an abstraction of the shape's puzzle
// (a move takes a placement to a placement), whose distances from the
// solved placement are lower bounds of the full patterns' distances: the
// pattern databases the search is guided by. The level build runs over it
// as over a shape's index, with these steps in place of the shape's.
//
// Piece i's digit is its position's place among the positions still free
// when the pieces before it are placed: of its own parity class, for a
// shape whose moves keep the classes (an odd window), else of all. The
// positions of each class are taken in an order that lists the chosen
// pieces' solved positions first, so that the solved placement has rank 0.
// A rank is the digits read as one mixed-radix number, the first piece's
// the most significant: (N - 1)! / (N - 1 - k)! ranks where the classes are
// not kept.

namespace solver {

constexpr int kMostPlaced = 12;

class PlacementSteps : public NoDeltas {
 public:
  // The pieces (2 to N, each once, at most kMostPlaced of them) whose
  // positions the index tells.
  PlacementSteps(Shape shape, const std::vector<int>& pieces);

  Shape shape() const { return shape_; }
  int moves() const { return shape_.moves(); }
  int placed() const { return placed_; }
  const int* pieces() const { return piece_; }
  std::int64_t ranks() const { return ranks_; }

  // The rank of the placement where the chosen pieces stand at positions
  // at[0..placed()) (1 to N - 1, in the order of pieces()).
  std::int64_t Rank(const int* at) const {
    std::uint32_t taken[2] = {0, 0};
    std::int64_t r = 0;
    for (int i = 0; i < placed_; i++) {
      const int c = class_[i];
      const int place = place_of_[at[i]];
      const std::uint32_t below = taken[c] & ((std::uint32_t{1} << place) - 1);
      taken[c] |= std::uint32_t{1} << place;
      r = (r * radix_[i]) + place - __builtin_popcount(below);
    }
    return r;
  }
  // The positions of rank r's placement.
  void Unrank(std::int64_t r, int* at) const;
  // The rank of the child of rank r by move m.
  std::int64_t Child(std::int64_t r, int m) const {
    int at[kMostPlaced];
    Unrank(r, at);
    return Moved(at, m);
  }
  // The rank of the placement at[] after move m.
  std::int64_t Moved(const int* at, int m) const {
    int moved[kMostPlaced];
    const int mirror = (2 * m) + shape_.window - 1;  // a position p of the window goes to mirror - p
    for (int i = 0; i < placed_; i++) moved[i] = at[i] >= m && at[i] < m + shape_.window ? mirror - at[i] : at[i];
    return Rank(moved);
  }

  // What the level build's kernels ask of any steps: no move has deltas, so
  // every child is made from its rank's digits; the words and runs of the
  // shape's steps are plain here.
  static bool half() { return false; }
  static bool wide() { return true; }
  // The placement of the rank whose children are being made, kept from
  // its first move to the others: a rank is unranked once, not once a move.
  struct WordWindows {
    mutable std::int64_t rank = -1;
    mutable int at[kMostPlaced] = {};
  };
  template <bool kWide, bool kHalf>
  void StartWord(std::int64_t /*first*/, WordWindows& word) const {
    word.rank = -1;
  }
  template <bool kHalf>
  int At(std::int64_t /*r*/, int b) const {
    return b;
  }
  template <bool kWide, bool kHalf>
  std::int64_t ChildInWord(std::int64_t r, int /*at*/, int m, const WordWindows& word) const {
    if (word.rank != r) {
      Unrank(r, word.at);
      word.rank = r;
    }
    return Moved(word.at, m);
  }
  std::int64_t owned_ranks() const { return ranks_; }

 private:
  Shape shape_;
  int placed_;
  int piece_[kMostPlaced] = {};
  int class_[kMostPlaced] = {};           // each piece's class: 0, or its solved position's parity
  int radix_[kMostPlaced] = {};           // the places left in its class
  Divisor by_radix_[kMostPlaced];         // the same, to divide by
  int place_of_[kMostPieces] = {};        // by position: its place in its class's order
  int position_of_[2][kMostPieces] = {};  // by class and place: the position
  std::int64_t ranks_ = 1;
};

}  // namespace solver
