#pragma once

#include <cstdint>

#include "levels/level.h"
#include "levels/tables.h"

namespace solver {

// Reading a pattern's solution out of its move code, for both faces.

// The number of moves in a code: its distance from the solved pattern once
// the level that reached it is built. 0 for codes 0 and 1.
int Distance(std::uint64_t code);

// Writes the moves of a code as the digits '1' to '6', last move first: the
// order in which they take the pattern back to the solved one. Returns their
// number, at most kLevels; nothing is written for codes 0 and 1.
int MoveDigits(std::uint64_t code, char* digits);

// No pattern has more shortest move strings than this (measured over the
// complete list).
constexpr int kMostShortest = 1264;

struct ShortestStrings {
  int count;
  int length;  // every string has the pattern's distance in moves
  char moves[kMostShortest][kLevels];
};

// Every shortest move string that solves the pattern of rank r, in ascending
// order, each a string of digits as MoveDigits writes them. Needs the
// complete list: it walks from r through the neighbours one move closer,
// which their codes tell apart.
void FindShortest(const Tables& tables, int r, ShortestStrings& found);

// How many shortest move strings solve the pattern of rank r, counted a
// distance at a time over the patterns they pass through, never listing
// them. Needs the complete list.
std::uint64_t CountShortest(const Tables& tables, int r);

// Writes the ranks d moves from solved into ranks, in ascending order, and
// returns their number: one pass over the complete list, where level d holds
// size of them and ranks has room for size + 1.
int RanksAt(const Tables& tables, int d, int size, int* ranks);

// The distance of a code of the complete list.
inline int DistanceOf(const Tables& tables, int r) { return Distance(tables.PatternA[r]); }

}  // namespace solver
