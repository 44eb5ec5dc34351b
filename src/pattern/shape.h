#pragma once

#include <cstdint>
#include <string>

// The shape of the puzzle: N pieces in a row, piece 1 fixed at position 0,
// and move m (1 to N - W) reversing the W pieces at positions m to m + W - 1.
// The classic shape is twelve pieces reversed six at a time; every other
// shape is the same puzzle at another size, and a value, not code.

namespace solver {

constexpr int kFewestPieces = 4;
constexpr int kMostPieces = 14;
constexpr int kMostMoves = kMostPieces - 2;
// No shape of at most 14 pieces is further than this from solved (14 pieces
// by swaps of two need 78 moves); the level build stops short of it.
constexpr int kMostLevels = 127;

struct Shape {
  int pieces;
  int window;
  constexpr int moves() const { return pieces - window; }
  constexpr bool operator==(const Shape&) const = default;
};

// The classic shape and what its build finds: every pattern is reached
// within 15 moves. These are the only literal constants of it; the classic
// instantiation of the level build has them compiled in.
inline constexpr Shape kClassic{12, 6};
constexpr int kClassicLevels = 15;

// k! for k = 0 to 13. 13! passes 2^32, so the ranks of a shape are 64-bit
// wherever any shape passes through; the classic shape's 11! keep to int.
inline constexpr std::int64_t kFactorial[kMostPieces] = {1,    1,     2,      6,       24,       120,       720,
                                                         5040, 40320, 362880, 3628800, 39916800, 479001600, 6227020800};

// The patterns with 1 first: (N - 1)! arrangements of pieces 2 to N.
constexpr std::int64_t ArrangementsOf(Shape shape) { return kFactorial[shape.pieces - 1]; }

// A move of an odd window takes every piece to a position of the same
// parity, so no move changes which pieces stand at odd positions and which at
// even ones. Such a shape ranks only the patterns that keep every piece's
// class, 1 at position 0 (its index): in the same lexicographic order, with
// ceil((N - 1) / 2)! floor((N - 1) / 2)! ranks instead of (N - 1)!. Every
// other shape ranks every arrangement.
constexpr bool ParityClasses(Shape shape) { return shape.window % 2 == 1; }

// Whether position i holds a piece of its own class (for a shape of parity
// classes: the solved piece of an even position is odd).
constexpr bool OfItsClass(int i, int piece) { return (piece + i) % 2 == 1; }

// The rank weight of position p's digit: how many ways the positions after
// it can be filled. The index's ranks are 0 to IndexWeight(shape, 0) - 1.
constexpr std::int64_t IndexWeight(Shape shape, int p) {
  const int after = shape.pieces - 1 - p;
  if (!ParityClasses(shape)) return kFactorial[after];
  const int odd = (shape.pieces / 2) - ((p + 1) / 2);  // odd positions p + 1 to N - 1
  return kFactorial[odd] * kFactorial[after - odd];
}

// The ranks of the shape's index: every pattern the moves can reach has one.
constexpr std::int64_t RanksOf(Shape shape) { return IndexWeight(shape, 0); }

// Move m rewrites only the W rank digits of the positions it reverses. Read
// as one mixed-radix number, the block, they have the rank weight of their
// last digit, (N - W - m)!, and take (N - m)! / (N - W - m)! values: in an
// index of every arrangement.
constexpr std::int64_t BlockWeight(Shape shape, int m) { return kFactorial[shape.pieces - shape.window - m]; }
constexpr std::int64_t BlockCount(Shape shape, int m) {
  return kFactorial[shape.pieces - m] / kFactorial[shape.pieces - shape.window - m];
}

// Moves 3 on leave the rank digits of positions 1 and 2 alone, so they never
// take a rank out of its run of ranks below position 2's weight ((N - 3)!
// for an index of every arrangement): only moves 1 and 2 cross from one run
// to another, and a thread can own whole runs of child ranks.
constexpr std::int64_t OwnedRanks(Shape shape) { return IndexWeight(shape, 2); }

// Whether pieces and window make a shape: 4 to 14 pieces, a window of 2 to
// one less than the pieces.
constexpr bool IsShape(Shape shape) {
  return shape.pieces >= kFewestPieces && shape.pieces <= kMostPieces && shape.window >= 2 &&
         shape.window <= shape.pieces - 1;
}

// The character of move m: '1' to '9', then 'a', 'b', 'c' for moves 10 to
// 12, so that every move is one character and no string reads two ways.
constexpr char MoveChar(int m) { return static_cast<char>(m <= 9 ? '0' + m : 'a' + (m - 10)); }

// The move a character names in the shape, 1 to its moves; 0 if none.
// Upper-case letters are taken for the lower-case ones.
int MoveOfChar(Shape shape, char c);

// "1 to 6", "1 to 9, a" or "1 to 9, a to c": the move characters of a shape.
std::string MoveCharsText(Shape shape);

// Whether every move is an even permutation (W = 0 or 1 mod 4): then only the
// even patterns can be reached.
constexpr bool EvenOnly(Shape shape) { return shape.window % 4 == 0 || shape.window % 4 == 1; }

// "12 pieces, moves of 6", for messages.
std::string ShapeText(Shape shape);

}  // namespace solver
