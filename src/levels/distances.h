#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/solution.h"
#include "levels/tables.h"

// The compact table: the distance of every rank in four bits, the even rank
// of a pair in the low half of its byte, 20 MB for all. Every answer can be
// read from it: a level build lets the first claim win with parents taken in
// descending rank, so a pattern's move code is the code of its highest-ranked
// neighbour one move closer, extended by the move that joins them. Walking
// to that neighbour again and again spells out the moves the code holds.

namespace solver {

constexpr std::size_t kDistanceBytes = kRanks / 2;

inline int DistanceAt(const std::uint8_t* distances, int r) { return (distances[r >> 1] >> ((r & 1) * 4)) & 15; }

// Writes distance n for every rank of the bitmap `level`.
void MarkLevel(const std::uint64_t* level, int n, std::uint8_t* distances);

// The neighbour of rank r (d > 0 moves from solved) that the level build made
// its parent, and in move the move between them.
int ParentOf(const std::uint8_t* distances, int r, int d, int& move);

// The moves of rank r as MoveDigits writes them from its code; returns
// their number.
int MovesOf(const std::uint8_t* distances, int r, char* moves);

// The moves of count ranks at once, into moves[i] and their number into
// length[i]: the walks go a step at a time side by side, so that the
// scattered reads of one step for all of them overlap.
void MovesOfMany(const std::uint8_t* distances, const int* rank, int count, char (*moves)[kLevels], int* length);

// The same for a pattern, stepping to its neighbours by making the moves
// rather than by the child-step tables, which take milliseconds to make:
// for a few answers.
int MovesOfPattern(const std::uint8_t* distances, Pattern P, char* moves);

// Every shortest string of rank r and their number, as FindShortest and
// CountShortest give them from the codes.
void ShortestOf(const std::uint8_t* distances, int r, ShortestStrings& found);
std::uint64_t CountOf(const std::uint8_t* distances, int r);

// The ranks d moves from solved, as RanksAt writes them.
int RanksAtDistance(const std::uint8_t* distances, int d, int size, int* ranks);

}  // namespace solver
