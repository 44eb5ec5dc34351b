#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "levels/cell_format.h"
#include "levels/chunked_cells.h"
#include "levels/count.h"
#include "levels/tables.h"
#include "pattern/pattern.h"
#include "pattern/strings.h"

// The one interface every answer is read through, for any shape: a rank's
// distance from solved, its moves, every shortest move string and their
// number. Behind it stand the distances of every pattern, which every shape
// has: a pattern's moves are found by walking to its parent, the neighbour
// one move closer that a level build which lets the first claim win,
// parents taken in descending rank, would have made its parent: the
// highest-ranked one. So a table of move codes built that way (the
// dialogue's) gives the same moves.
//
// The distances take a cell a rank, of as many bits as the plan chooses:
// four where the shape's known depth fits them (20 MB for twelve by sixes); a byte for every
// other shape of at most 2^31 ranks (13 pieces or fewer, odd windows of 17),
// since some are further than 15 moves from solved (twelve pieces swapped
// two at a time need up to 55), and a byte holds every distance at once,
// with no walk to find it; two bits past that (14 pieces: 1.6 GB where a
// byte took 6.2 GB, and 780 MB for the even half of fourteen by fours).
// A two-bit cell holds 0 for a pattern the moves never reach, else its
// distance mod 3, plus 1: a neighbour lies one move closer, as far or one
// move further, so the cell tells which, and a pattern's distance is the
// length of its walk to solved. In a byte or a nibble, rank 0, the solved
// pattern, is the only one at distance 0; any other rank whose cell is 0 is
// a pattern the moves never reach.

namespace solver {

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
  // Whether the moves reach rank r: what DistanceOf(r) >= 0 says, without
  // a walk.
  virtual bool Reached(std::int64_t r) const = 0;
  // Whether rank r is d moves from solved: what DistanceOf(r) == d says,
  // with a walk of at most d steps where the cells need one.
  virtual bool IsAt(std::int64_t r, int d) const = 0;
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
  // Their number, counted a distance at a time, never listing them, within
  // the room given; throws std::bad_alloc where that is too little.
  virtual PathCount CountShortest(std::int64_t r, const CountBudget& budget) const = 0;
  // Asks for rank r's cell ahead of its answer.
  virtual void Prefetch(std::int64_t r) const = 0;

  // Writes the ranks from begin to end - 1 that are d moves from solved into
  // ranks, in ascending order, and returns their number: one pass, where
  // that part of level d holds size of them and ranks has room for size.
  // For a shape of at most 2^32 ranks, which then take half the room.
  virtual std::int64_t RanksAt(int d, std::int64_t begin, std::int64_t end, std::int64_t size,
                               std::uint32_t* ranks) const = 0;
  // Adds to in_level[d] the ranks from begin to end - 1 that are d moves
  // from solved, for every d; unreachable ones count nowhere.
  virtual void CountLevels(std::int64_t begin, std::int64_t end, std::int64_t* in_level) const = 0;
  // The rank of the i-th pattern d moves from solved at or after rank begin.
  virtual std::int64_t NthAt(int d, std::int64_t begin, std::int64_t i) const = 0;
  // Where the table is the list of the ranks reached (a search over
  // patterns, levels/search.h), those ranks in ascending order and their
  // number; else nullptr, and every rank has a cell.
  virtual const std::int64_t* ListedRanks(std::int64_t& count) const {
    count = 0;
    return nullptr;
  }
};

// Writes distance n for every rank of the bitmap `level` of the shape, into
// cells of that many bits (all 0 where level has a rank).
void MarkCells(Shape shape, int bits, const std::uint64_t* level, int n, std::uint8_t* cells);

// MarkCells, and where count is given adds to count[b] the level's ranks in
// block b, ranks b * block to (b + 1) * block - 1, in the same pass.
void MarkAndCount(Shape shape, int bits, const std::uint64_t* level, int n, std::uint8_t* cells, std::int64_t block,
                  std::uint32_t* count);

// The same over the bitmap words low_word to high_word - 1 alone, one
// share's (levels/share.h), on at most `threads` threads: a process of the
// cluster has its part of the machine's cores.
void MarkAndCountWords(Shape shape, int bits, const std::uint64_t* level, int n, std::uint8_t* cells,
                       std::int64_t block, std::uint32_t* count, int low_word, int high_word, int threads);

// The same for a level of few ranks, listed (in any order): the words that
// hold them alone are read.
void MarkAndCountRanks(Shape shape, int bits, const std::uint64_t* level, int n, std::uint8_t* cells,
                       std::int64_t block, std::uint32_t* count, const std::int64_t* ranks, std::size_t listed);

// Adds to of_value[v] the two-bit cells of ranks low to high - 1 that hold
// v, for v = 0 to 3.
void CountCellValues(const std::uint8_t* cells, std::int64_t low, std::int64_t high, std::int64_t* of_value);

// Writes to count[b] how many two-bit cells of block b (ranks b * block to
// (b + 1) * block - 1) hold v, for every block of the shape's ranks.
void CountInBlocks(Shape shape, const std::uint8_t* cells, int v, std::int64_t block, std::uint32_t* count);
// The same for the ranks low to high - 1 alone, into the blocks they meet,
// on at most `threads` threads.
void CountInBlocksOf(Shape shape, const std::uint8_t* cells, int v, std::int64_t block, std::uint32_t* count,
                     std::int64_t low, std::int64_t high, int threads);

// The distances of a shape, in cells of that many bits.
std::unique_ptr<DistanceTable> DistancesOf(Shape shape, int bits, const std::uint8_t* cells);
// The same, the cells filled by chunks as the answers need them.
std::unique_ptr<DistanceTable> DistancesOnDemand(Shape shape, int bits, const std::uint8_t* cells,
                                                 const ChunkedCells* chunks);

// The distances of a shape kept in two-bit cells of its mirror classes
// (mirror.h), asked of by its own ranks; filled by chunks as the answers
// need them where chunks are given.
std::unique_ptr<DistanceTable> MirrorDistancesOf(Shape shape, const std::uint8_t* cells,
                                                 const ChunkedCells* chunks = nullptr);

}  // namespace solver
