#pragma once

#include <algorithm>
#include <cstdint>

#include "levels/cell_format.h"
#include "levels/chunked_cells.h"
#include "levels/distance_table.h"
#include "levels/internal/walk.h"

// The cells of a distance table, of each width, and the table that walks
// them by a shape's neighbours: for the tables of distance_table.cpp and
// any other table with a walk of its own.

namespace solver {

// A rank's distance, by the kind of table (walk.h says what each holds).
struct NibbleDistance {
  static constexpr bool kResidues = false;
  const std::uint8_t* cells = nullptr;
  static WalkRank ByteOf(WalkRank q) { return q >> 1; }
  int Cell(WalkRank q) const { return (cells[q >> 1] >> ((q & 1) * 4)) & 15; }
  int Of(WalkRank q) const { return Cell(q) != 0 ? Cell(q) : q == 0 ? 0 : -1; }
  bool Reached(WalkRank q) const { return Cell(q) != 0 || q == 0; }
  // A neighbour of a reachable pattern is reachable, so 0 is solved.
  bool At(WalkRank q, int d) const { return Cell(q) == d; }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&cells[q >> 1]); }
};

struct ByteDistance {
  static constexpr bool kResidues = false;
  const std::uint8_t* cells = nullptr;
  static WalkRank ByteOf(WalkRank q) { return q; }
  int Of(WalkRank q) const { return cells[q] != 0 ? cells[q] : q == 0 ? 0 : -1; }
  bool Reached(WalkRank q) const { return cells[q] != 0 || q == 0; }
  // A neighbour of a reachable pattern is reachable, so 0 is solved.
  bool At(WalkRank q, int d) const { return cells[q] == d; }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&cells[q]); }
};

struct TwoBitDistance {
  static constexpr bool kResidues = true;
  const std::uint8_t* cells = nullptr;
  static WalkRank ByteOf(WalkRank q) { return q >> 2; }
  int Cell(WalkRank q) const { return (cells[q >> 2] >> (2 * (q & 3))) & 3; }
  bool Reached(WalkRank q) const { return Cell(q) != 0; }
  bool At(WalkRank q, int d) const { return Cell(q) == ResidueMark(d); }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&cells[q >> 2]); }
};

// Cells of any of those kinds read from a table file a chunk at a time:
// each read makes sure its chunk is there first. (A prefetch of a chunk not
// yet read asks for a page of zeros, and reads nothing.)
template <class Cells>
struct OnDemand : Cells {
  const ChunkedCells* chunks;
  OnDemand(Cells of, const ChunkedCells* chunks_of) : Cells(of), chunks(chunks_of) {}
  int Of(WalkRank q) const {
    chunks->Need(Cells::ByteOf(q));
    return Cells::Of(q);
  }
  bool Reached(WalkRank q) const {
    chunks->Need(Cells::ByteOf(q));
    return Cells::Reached(q);
  }
  bool At(WalkRank q, int d) const {
    chunks->Need(Cells::ByteOf(q));
    return Cells::At(q, d);
  }
};

template <class Distance, class Neighbours>
class WalkedTable : public DistanceTable {
 public:
  WalkedTable(Shape shape, Distance distance, Neighbours neighbours)
      : shape_(shape), ranks_(RanksOf(shape)), walk_{distance, neighbours} {}

  Shape shape() const override { return shape_; }
  int DistanceOf(std::int64_t r) const override { return walk_.DistanceOf(r); }
  bool Reached(std::int64_t r) const override { return walk_.distance.Reached(r); }
  bool IsAt(std::int64_t r, int d) const override { return walk_.IsAt(r, d); }
  int Moves(std::int64_t r, char* moves) const override { return walk_.Moves(r, moves); }

  void MovesMany(const std::int64_t* rank, int count, MoveString* moves, int* length) const override {
    constexpr int kBatch = 256;
    for (int start = 0; start < count; start += kBatch) {
      const int n = std::min(kBatch, count - start);
      for (int i = 0; i < n; i++) walk_.distance.Prefetch(rank[start + i]);
      walk_.MovesMany(rank + start, n, moves + start, length + start);
    }
  }

  void EachShortest(std::int64_t r, const EachString& each) const override {
    char path[kMostLevels];
    walk_.Shortest(r, walk_.DistanceOf(r), path, 0, each);
  }

  PathCount CountShortest(std::int64_t r, const CountBudget& budget) const override {
    return walk_.Count(r, walk_.DistanceOf(r), budget);
  }
  void Prefetch(std::int64_t r) const override { walk_.distance.Prefetch(r); }

  std::int64_t RanksAt(int d, std::int64_t begin, std::int64_t end, std::int64_t size,
                       std::uint32_t* ranks) const override {
    // Without a branch, as a level holds up to a third of all ranks: every
    // rank goes into the next place, which only one of the level keeps.
    // None goes past size, where another part's ranks may begin.
    std::int64_t found = 0;
    for (std::int64_t r = begin; r < std::min(end, ranks_) && found < size; r++) {
      ranks[found] = static_cast<std::uint32_t>(r);
      found += walk_.IsAt(r, d);
    }
    return found;
  }

  void CountLevels(std::int64_t begin, std::int64_t end, std::int64_t* in_level) const override {
    for (std::int64_t r = begin; r < end; r++) {
      const int d = walk_.DistanceOf(r);
      if (d >= 0) in_level[d]++;
    }
  }

  std::int64_t NthAt(int d, std::int64_t begin, std::int64_t i) const override {
    // Within the ranks, whatever counts it was asked from: those of a table
    // file read on demand are checked by their checksum alone.
    for (std::int64_t r = begin; r < ranks_; r++) {
      if (!walk_.IsAt(r, d)) continue;
      if (i == 0) return r;
      i--;
    }
    return begin;
  }

 protected:
  const Distance& distance() const { return walk_.distance; }

 private:
  Shape shape_;
  std::int64_t ranks_;
  Walk<Distance, Neighbours> walk_;
};

}  // namespace solver
