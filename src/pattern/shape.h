#pragma once

#include <cstdint>
#include <string>

// The shape of the puzzle: N pieces in a row, piece 1 fixed at position 0,
// and move m (1 to N - W) reversing the W pieces at positions m to m + W - 1.
// The classic shape is twelve pieces reversed six at a time; every other
// shape is the same puzzle at another size, and a value, not code.

namespace solver {

constexpr int kFewestPieces = 4;
// A shape has up to 32 pieces. Past 14 only some shapes' tables fit a
// machine (study/memory.h says which), and past 20 none can be indexed: 20
// pieces keep every index, lexicographic or of parity classes, in 64 bits.
// A shape of more pieces is only ever answered by search, its patterns never
// ranked.
constexpr int kMostPieces = 32;
constexpr int kMostIndexedPieces = 20;
constexpr int kMostMoves = kMostPieces - 2;
// No shape that fits a machine is further than this from solved (15 pieces
// by swaps of two need 91 moves, 20 by threes 81); the level build stops
// short of it.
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
// The deepest level a build of the shape's patterns may find: the classic
// shape's 15 are known, and its build stops there; another's goes on until
// a level finds nothing new, within what a move string holds.
constexpr int MostLevelsOf(Shape shape) { return shape == kClassic ? kClassicLevels : kMostLevels; }

// k! for k = 0 to 19. 13! passes 2^32, so the ranks of a shape are 64-bit
// wherever any shape passes through; the classic shape's 11! keep to int.
struct Factorials {
  std::int64_t of[kMostIndexedPieces];
};
constexpr Factorials MakeFactorials() {
  Factorials k{};
  k.of[0] = 1;
  for (int i = 1; i < kMostIndexedPieces; i++) k.of[i] = k.of[i - 1] * i;
  return k;
}
inline constexpr Factorials kFactorials = MakeFactorials();
inline constexpr const std::int64_t (&kFactorial)[kMostIndexedPieces] = kFactorials.of;
static_assert(kFactorial[13] == 6227020800 && kFactorial[19] == 121645100408832000);

// Whether the shape's patterns can be ranked: only such a shape has an
// index, and the figures below are of indexed shapes alone.
constexpr bool Indexed(Shape shape) { return shape.pieces <= kMostIndexedPieces; }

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

// Whether every move is an even permutation (W = 0 or 1 mod 4): then only the
// even patterns can be reached.
constexpr bool EvenOnly(Shape shape) { return shape.window % 4 == 0 || shape.window % 4 == 1; }

// The digits of a pattern: position p's counts the pieces not yet placed
// (of its class, for parity classes) that are smaller than its own. Its
// weight is how many ways the positions after it can be filled; the digits
// so weighted add up to the pattern's digit rank, its place in
// lexicographic order among the patterns of its kind.
constexpr std::int64_t DigitWeight(Shape shape, int p) {
  const int after = shape.pieces - 1 - p;
  if (!ParityClasses(shape)) return kFactorial[after];
  const int odd = (shape.pieces / 2) - ((p + 1) / 2);  // odd positions p + 1 to N - 1
  return kFactorial[odd] * kFactorial[after - odd];
}

// A shape of even moves ranks only the even patterns, half of them. The
// digit ranks 2k and 2k + 1 differ in their last digit that can be 0 or 1
// alone, a swap of two pieces, so one of the two is even: the index's rank
// of an even pattern is its digit rank halved, in the same order.
constexpr bool HalfIndex(Shape shape) { return EvenOnly(shape); }

// The ranks of the shape's index, 0 to RanksOf(shape) - 1: every pattern
// the moves can reach has one.
constexpr std::int64_t RanksOf(Shape shape) { return DigitWeight(shape, 0) / (HalfIndex(shape) ? 2 : 1); }

// Move m rewrites only the W digits of the positions it reverses: the
// pieces after the window stay, and so does each digit's count of the
// pieces after it. Read as one mixed-radix number, the window value, those
// digits have the digit weight of their last digit (the window weight), and
// take the weight of the digit before them over that many values:
// (N - W - m)! and (N - m)! / (N - W - m)! in an index of every
// arrangement. The steps go by digit ranks.
constexpr std::int64_t WindowWeight(Shape shape, int m) { return DigitWeight(shape, m + shape.window - 1); }
constexpr std::int64_t WindowValues(Shape shape, int m) {
  return DigitWeight(shape, m - 1) / DigitWeight(shape, m + shape.window - 1);
}

// Moves 3 on leave the digits of positions 1 and 2 alone, so they never
// take a rank out of its run of ranks below position 2's weight ((N - 3)!
// for an index of every arrangement, half that in a half index): only
// moves 1 and 2 cross from one run to another, and a thread can own whole
// runs of child ranks. A half index of runs of odd length is one run.
constexpr std::int64_t OwnedRanks(Shape shape) {
  const std::int64_t run = DigitWeight(shape, 2);
  if (!HalfIndex(shape)) return run;
  return run % 2 == 0 ? run / 2 : RanksOf(shape);
}

// Whether pieces and window make a shape: 4 to 32 pieces, a window of 2 to
// one less than the pieces. Whether it can be built is another question.
constexpr bool IsShape(Shape shape) {
  return shape.pieces >= kFewestPieces && shape.pieces <= kMostPieces && shape.window >= 2 &&
         shape.window <= shape.pieces - 1;
}

// What keeps pieces and a window from making a shape, as a face is given
// them: the one rule of the command line, the API and the module, each of
// which words the fault its own way. A window not given is the classic 6.
enum class ShapeFault {
  kNone,
  kPieces,        // not 4 to 32
  kWindow,        // given, and not 2 to one less than the pieces
  kWindowNeeded,  // not given, and the classic window is too wide for the pieces
};
constexpr ShapeFault FindShapeFault(std::int64_t pieces, std::int64_t window, bool window_given) {
  if (pieces < kFewestPieces || pieces > kMostPieces) return ShapeFault::kPieces;
  if (window >= 2 && window <= pieces - 1) return ShapeFault::kNone;
  return window_given ? ShapeFault::kWindow : ShapeFault::kWindowNeeded;
}

// "a number from 4 to 32": what the pieces must be.
std::string PiecesText();
// "a number from 2 to 11": what the window of that many pieces must be.
std::string WindowsText(int pieces);
// The same, and why the classic window does not do: "(6 is too wide)".
std::string WindowNeededText(int pieces);

// The character of move m: '1' to '9', then 'a', 'b', 'c' and on for moves
// 10 and up, so that every move is one character and no string reads two
// ways.
constexpr char MoveChar(int m) { return static_cast<char>(m <= 9 ? '0' + m : 'a' + (m - 10)); }

// The move a character names in the shape, 1 to its moves; 0 if none.
// Upper-case letters are taken for the lower-case ones.
int MoveOfChar(Shape shape, char c);

// "1 to 6", "1 to 9, a" or "1 to 9, a to c": the move characters of a shape.
std::string MoveCharsText(Shape shape);

// "12 pieces, moves of 6", for messages.
std::string ShapeText(Shape shape);

}  // namespace solver
