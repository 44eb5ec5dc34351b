#pragma once

#include <array>
#include <cstdint>

#include "pattern/shape.h"

// A pattern of N pieces holds the values 1 to N in positions 0 to N - 1; the
// solved pattern holds i + 1 at position i. Its rank is its index in the
// lexicographic order of the shape's index (shape.h), so the solved pattern
// has rank 0; the classic shape's patterns with 1 at position 0 (the only
// ones a move can reach) have exactly the ranks 0 to kRanks - 1.
//
// The program's own names: Num ranks a pattern, Pat unranks a rank, move makes
// one move in place; PatternA is the table of move codes by rank, PatternB the
// newest level; Way writes a code's moves; Start is the solved pattern, End the
// pattern entered in the dialogue, n the next level to build, list whether all
// are built, Goal whether a search is pending, choise the menu answer, count a
// level's new patterns (its leafs).

namespace solver {

static_assert(sizeof(int) == 4, "patterns and the classic ranks are 32-bit");

// The classic shape's, compiled into its move code, tables and kernels.
constexpr int kPositions = kClassic.pieces;
constexpr int kWindow = kClassic.window;
constexpr int kMoves = kClassic.moves();
constexpr int kRanks = static_cast<int>(RanksOf(kClassic));  // 11!
constexpr int kLevels = kClassicLevels;

// The value type every library passes patterns in: the pieces of a shape
// at positions 0 to N - 1, the places after them 0.
using Pattern = std::array<int, kMostPieces>;

// The solved pattern of a shape: i + 1 at position i.
constexpr Pattern Solved(Shape shape) {
  Pattern P{};
  for (int i = 0; i < shape.pieces; i++) P[static_cast<std::size_t>(i)] = i + 1;
  return P;
}
inline constexpr Pattern kSolved = Solved(kClassic);

// Rank of a classic pattern P. For a proper pattern this is its lexicographic
// rank; for any other input it is still a number from 0 to 12! - 1, but not
// one that means anything, so callers validate first.
int Num(const int* P);

// Writes into P[0..11] the classic pattern of rank N, 0 <= N < 12!.
void Pat(int N, int* P);

// Move n (1 to 6): reverses positions n to n + 5 of P in place, the window
// compiled in. Every move is its own inverse and none touches position 0.
void move(int* P, int n);

// The same for any shape: the rank among the patterns of N pieces, the
// pattern of a rank, and move m reversing positions m to m + W - 1. Num, Pat
// and move are these for the classic shape, with its constants compiled in.
// The index of the shape (shape.h) orders its patterns lexicographically,
// as Num does all of them; Rank takes a pattern in it, with 1 first.
std::int64_t Rank(Shape shape, const int* P);

// Whether a pattern of the shape, 1 first, is in its index: for a shape of
// parity classes, whether every piece stands at a position of its class;
// for a half index, whether it is even. One that is not, the moves never
// reach, and its Rank means nothing.
bool InIndex(Shape shape, const int* P);

// Makes P, a pattern of the shape's index, the pattern of the next rank: the
// next one of the index in lexicographic order.
// Returns the first position that changed, or -1 after the last pattern.
int NextInRankOrder(Shape shape, int* P);
void Unrank(Shape shape, std::int64_t N, int* P);
void Reverse(Shape shape, int* P, int m);

}  // namespace solver
