#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "levels/count.h"
#include "levels/tables.h"
#include "pattern/pattern.h"

// The one interface every answer is read through, for any shape: a rank's
// distance from solved, its moves, every shortest move string and their
// number. Two kinds of table stand behind it:
//
// - the move codes of the classic shape's complete list (the dialogue and
//   list build them), where a code spells out its moves;
// - the distances of every pattern, which every shape has: a pattern's moves
//   are found by walking to its parent, the neighbour one move closer that a
//   level build which lets the first claim win, parents taken in descending
//   rank, would have made its parent: the highest-ranked one. So both kinds
//   give the same moves.
//
// The distances take a cell a rank: four bits for the classic shape, whose
// 15 levels fit (20 MB), a byte for every other shape, since some are
// further than 15 moves from solved (twelve pieces swapped two at a time need
// up to 55). A byte holds every distance at once, with no walk to find it,
// and a level of any shape can be listed or drawn from in one pass. Rank 0,
// the solved pattern, is the only one at distance 0; any other rank whose
// cell is 0 is a pattern the moves never reach.

namespace solver {

// A rank's moves: one character each, as MoveChar writes them.
using MoveString = char[kMostLevels];

// Called with every shortest move string in turn; returning false stops.
using EachString = std::function<bool(const char* moves, int length)>;

class DistanceTable {
 public:
  DistanceTable() = default;
  virtual ~DistanceTable() = default;
  DistanceTable(const DistanceTable&) = delete;
  DistanceTable& operator=(const DistanceTable&) = delete;
  DistanceTable(DistanceTable&&) = delete;
  DistanceTable& operator=(DistanceTable&&) = delete;

  virtual Shape shape() const = 0;
  // The distance of rank r, or -1 for a pattern the moves never reach.
  virtual int DistanceOf(std::int64_t r) const = 0;
  // The moves of rank r, reachable, in the order that solves it; returns
  // their number.
  virtual int Moves(std::int64_t r, char* moves) const = 0;
  // The same for count ranks at once, into moves[i] and length[i]: the walks
  // go side by side, so that the scattered reads of a step overlap.
  virtual void MovesMany(const std::int64_t* rank, int count, MoveString* moves, int* length) const = 0;
  // The moves of a reachable pattern, for an answer or two: without the
  // child-step tables where making those costs more than the answer.
  virtual int MovesOfPattern(const Pattern& P, char* moves) const;
  // Every shortest move string of rank r, reachable, in ascending order.
  virtual void EachShortest(std::int64_t r, const EachString& each) const = 0;
  // Their number, counted a distance at a time, never listing them.
  virtual PathCount CountShortest(std::int64_t r) const = 0;
  // Asks for rank r's cell ahead of its answer.
  virtual void Prefetch(std::int64_t r) const = 0;

  // Writes the ranks d moves from solved into ranks, in ascending order, and
  // returns their number: one pass, where level d holds size of them and
  // ranks has room for size + 1. For a shape of at most 2^32 ranks, which
  // then take half the room.
  virtual std::int64_t RanksAt(int d, std::int64_t size, std::uint32_t* ranks) const = 0;
  // Adds to in_level[d] the ranks from begin to end - 1 that are d moves
  // from solved, for every d; unreachable ones count nowhere.
  virtual void CountLevels(std::int64_t begin, std::int64_t end, std::int64_t* in_level) const = 0;
  // The rank of the i-th pattern d moves from solved at or after rank begin.
  virtual std::int64_t NthAt(int d, std::int64_t begin, std::int64_t i) const = 0;
};

// The bytes of the distances of a shape.
constexpr std::size_t CellBytes(Shape shape) {
  const auto ranks = static_cast<std::size_t>(RanksOf(shape));
  return shape == kClassic ? ranks / 2 : ranks;
}

// Writes distance n for every rank of the bitmap `level` of the shape.
void MarkCells(Shape shape, const std::uint64_t* level, int n, std::uint8_t* cells);

// The move codes of the classic shape's complete list, read from tables.
std::unique_ptr<DistanceTable> CodeTableOf(const Tables& tables);

// The distances of a shape, cells as CellBytes tells.
std::unique_ptr<DistanceTable> DistancesOf(Shape shape, const std::uint8_t* cells);

}  // namespace solver
