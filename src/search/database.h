#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "levels/level.h"
#include "levels/placements.h"

// A pattern database: the distance mod 3 of every placement of some pieces
// (levels/placements.h) from the solved one, in two-bit cells, built by the
// level build over the index of placements. A placement's distance is the
// fewest moves that bring those pieces home, whatever the others do: a
// lower bound of a pattern's distance. Two bits are enough where the bound
// is followed move by move, as a search does (a move changes it by at most
// one, so its residue tells which way); the bound of one placement alone is
// found by walking down to solved.
//
// A database may also keep whole distances, a nibble a placement (15 for
// 15 and more), for lookups that do not follow a path move by move: the
// inverse pattern's (its dual), whose placement a move changes by a move
// of pieces, not of positions, so that it is no neighbour of the one
// before. They are filled as the build goes, level by level.

namespace solver {

// Gives back a database's block of cells: a block of huge pages from
// levels/share.h's Reserve where it is larger than kMostSmallBlock (a
// search's lookups land all over the cells, a TLB miss each on pages of 4
// KB), else one of the heap.
struct Unreserving {
  std::size_t bytes = 0;
  void operator()(void* block) const;
};

class Database {
 public:
  // The database of the shape's placements of `pieces`, its cells to be
  // built or read; throws std::bad_alloc if they cannot be had.
  Database(Shape shape, const std::vector<int>& pieces);
  // The same, built, calling on_chunk as each level's scan goes on.
  Database(Shape shape, const std::vector<int>& pieces, const OnChunk& on_chunk, int threads = LevelThreads());

  // Makes the build keep whole distances too (before Build, or before
  // reading them); throws std::bad_alloc if they cannot be had.
  void KeepWhole();
  void Build(const OnChunk& on_chunk = {}, int threads = LevelThreads());
  // For a database read from a file: its cells, its level sizes
  // (kMostLevels + 1 of them) and then its deepest level.
  std::uint8_t* cells() { return static_cast<std::uint8_t*>(static_cast<void*>(cells_.get())); }
  std::int64_t* level_sizes() { return level_size_; }
  void Read(int levels) { levels_ = levels; }
  // For a database whose whole distances alone are read, none past
  // kMostWhole: its two-bit cells, made from them.
  void CellsFromWhole(int threads = LevelThreads());
  // Its pieces, a bit each (bit v - 1 for piece v, 2 to 32).
  std::uint32_t PiecesBits() const;

  const PlacementSteps& steps() const { return steps_; }
  int levels() const { return levels_; }
  std::int64_t level_size(int d) const { return level_size_[d]; }
  std::size_t bytes() const { return words_ * sizeof(std::uint64_t); }

  // The cell of rank r: 0 if unreached, else its distance mod 3, plus one.
  int Cell(std::int64_t r) const {
    return static_cast<int>((cells_[static_cast<std::size_t>(r) >> 5] >> (2 * (r & 31))) & 3);
  }
  void Prefetch(std::int64_t r) const { __builtin_prefetch(&cells_[static_cast<std::size_t>(r) >> 5]); }

  // The whole distances, where kept.
  bool whole() const { return whole_ != nullptr; }
  std::uint8_t* whole_cells() { return whole_.get(); }
  std::size_t whole_bytes() const { return whole_ ? WholeBytes() : 0; }
  // The distance of rank r, a reached one, at most kMostWhole.
  int Whole(std::int64_t r) const { return (whole_[static_cast<std::size_t>(r) >> 1] >> (4 * (r & 1))) & 0xf; }
  void PrefetchWhole(std::int64_t r) const { __builtin_prefetch(&whole_[static_cast<std::size_t>(r) >> 1]); }
  static constexpr int kMostWhole = 15;
  // The distance of rank r, a reached one, walked down to solved.
  int Distance(std::int64_t r) const;

 private:
  PlacementSteps steps_;
  std::size_t words_;
  // Not written until built: a file read fills every word.
  std::unique_ptr<std::uint64_t[], Unreserving> cells_;
  std::unique_ptr<std::uint8_t[], Unreserving> whole_;
  std::int64_t level_size_[kMostLevels + 1] = {};
  int levels_ = 0;

  std::size_t WholeBytes() const { return static_cast<std::size_t>((steps_.ranks() + 1) / 2); }
  // Writes distance n into the whole cells of the ranks level n has just
  // reached: those of its residue not written before.
  void FillWhole(int n, int threads);
};

// The bound of `distance` that a move turns into one of the cell given:
// one less, the same or one more, whichever has that residue.
inline int NextBound(int distance, int cell) {
  const int residue = cell - 1;
  const int down = distance - 1;
  if (down >= 0 && down % 3 == residue) return down;
  return distance % 3 == residue ? distance : distance + 1;
}

}  // namespace solver
