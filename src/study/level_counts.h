#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "pattern/shape.h"

// The count of each level's ranks in every block of ranks of a table, by
// which a draw from a level finds its rank without an index of the level:
// a level's counts are made once, by the first draw that needs them, and
// read from any thread after.

namespace solver {

class LevelCounts {
 public:
  // A level's counts, a count a block, and the ranks of the level before
  // each group of kGroupBlocks blocks, which a draw searches first.
  static constexpr std::int64_t kGroupBlocks = 64;
  struct Level {
    std::vector<std::uint32_t> room;  // read on demand: the chunks of the file that hold them
    const std::uint32_t* count = nullptr;
    std::vector<std::int64_t> before;
  };

  // Forgets every level's counts, for the table of a new start.
  void Reset();
  // Every level's counts at once, count[d * blocks + b] for level d's ranks
  // in block b, levels 0 to `levels`; a level counted already stays as it
  // is, as it may be being read. Throws std::bad_alloc if the memory cannot
  // be had.
  void TakeAll(std::vector<std::uint32_t> count, std::int64_t blocks, int levels) const;
  // Level d's counts alone, from room[first] on; the same.
  void Take(int d, std::vector<std::uint32_t> room, std::size_t first, std::int64_t blocks) const;
  // Level d's counts, made by make() first where they are not: make, which
  // calls Take or TakeAll, runs once, under a lock.
  template <class Make>
  const Level& Of(int d, const Make& make) const {
    if (!counted_[d].load(std::memory_order_acquire)) {
      const std::lock_guard<std::mutex> counting(counting_);
      if (!counted_[d].load(std::memory_order_relaxed)) make();
    }
    return level_[d];
  }
  // The block of the i-th of a level's ranks, 0 <= i < its size, and that
  // rank's place among the level's ranks in the block.
  std::pair<std::int64_t, std::int64_t> BlockOf(const Level& level, std::int64_t i) const;

 private:
  void Group(int d) const;

  mutable std::int64_t blocks_ = 0;
  mutable Level level_[kMostLevels + 1];
  // counted_[d] once level d's counts are made. The counts of every level,
  // where they are made at once, are in all_.
  mutable std::atomic<bool> counted_[kMostLevels + 1] = {};
  mutable std::vector<std::uint32_t> all_;
  mutable std::mutex counting_;
};

}  // namespace solver
