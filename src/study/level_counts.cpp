#include "study/level_counts.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <new>
#include <numeric>

#include "study/memory.h"
#include "study/store.h"
#include "threads/threads.h"

// The count of each level's ranks in every block of ranks, by which the
// draws from a level find their ranks, and a level's index of its ranks: a
// level's counts are made once, by the first draw that needs them, from the
// table file's counts or else one pass over the cells.

namespace solver {

void LevelCounts::Reset() {
  for (int d = 0; d <= kMostLevels; d++) {
    level_[d] = {};
    counted_[d].store(false, std::memory_order_relaxed);
  }
  all_ = {};
  blocks_ = 0;
}

void LevelCounts::TakeAll(std::vector<std::uint32_t> count, std::int64_t blocks, int levels) const {
  // A level counted before has counts of its own, read from a file: every
  // level is counted once all are taken, so none points into all_ here.
  all_ = std::move(count);
  blocks_ = blocks;
  const auto stride = static_cast<std::size_t>(blocks);
  for (int d = 0; d <= levels; d++) {
    if (counted_[d].load(std::memory_order_relaxed)) continue;
    level_[d].count = all_.data() + static_cast<std::size_t>(d) * stride;
    Group(d);
  }
}

void LevelCounts::Take(int d, std::vector<std::uint32_t> room, std::size_t first, std::int64_t blocks) const {
  Level& level = level_[d];
  level.room = std::move(room);
  level.count = level.room.data() + first;
  blocks_ = blocks;
  Group(d);
}

void LevelCounts::Group(int d) const {
  Level& level = level_[d];
  level.before.assign(static_cast<std::size_t>((blocks_ + kGroupBlocks - 1) / kGroupBlocks), 0);
  std::int64_t before = 0;
  for (std::int64_t b = 0; b < blocks_; b++) {
    if (b % kGroupBlocks == 0) level.before[static_cast<std::size_t>(b / kGroupBlocks)] = before;
    before += level.count[b];
  }
  counted_[d].store(true, std::memory_order_release);
}

std::pair<std::int64_t, std::int64_t> LevelCounts::BlockOf(const Level& level, std::int64_t i) const {
  // The last group whose ranks before it are at most i holds it, then the
  // block in the group; every count is within the level's size, whose sum
  // they are, so the block is within the ranks.
  const auto after = std::upper_bound(level.before.begin(), level.before.end(), i);
  const std::int64_t group = static_cast<std::int64_t>(after - level.before.begin()) - 1;
  std::int64_t b = group * kGroupBlocks;
  std::int64_t left = i - level.before[static_cast<std::size_t>(group)];
  const std::int64_t last = std::min(blocks_, b + kGroupBlocks) - 1;
  while (b < last && left >= level.count[b]) left -= level.count[b++];
  return {b, left};
}

bool TableStore::LevelCountsFromFile(int d) const {
  if (!reader_ || kept_.block_ranks == 0) return false;
  std::vector<std::uint32_t> room;
  std::size_t first = 0;
  // Level d's counts add up to its size, as the whole file's check finds,
  // or they are not used.
  if (reader_->ReadLevelCounts(d, room, first)) {
    const std::uint32_t* count = room.data() + first;
    const auto blocks = static_cast<std::ptrdiff_t>(Blocks());
    if (std::accumulate(count, count + blocks, std::int64_t{0}) == level_size_[d]) {
      counts_.Take(d, std::move(room), first, Blocks());
      return true;
    }
  }
  // Built again, with every chunk: the scan then counts from the cells.
  chunks_->WhileNoneFills([this] { Recover(); });
  return false;
}

LevelIndex TableStore::IndexLevel(int d) const {
  assert(complete() && d >= 0 && d <= levels_);
  LevelIndex index;
  if (RanksOf(shape_) > (std::int64_t{1} << 32)) return index;
  // Huge pages: the draws read it all over.
  const auto words = (static_cast<std::size_t>(level_size_[d]) + 2) / 2;
  index.ranks.reset(static_cast<std::uint32_t*>(static_cast<void*>(Zeroed(words))));
  if (!index.ranks) return index;
  // In parts of whole blocks on every core, each part's ranks from where
  // the counts of the blocks before it end.
  constexpr std::int64_t kPartBlocks = 16;
  const std::int64_t blocks = Blocks();
  const int parts = ThreadsFor(blocks, kPartBlocks);
  std::vector<std::int64_t> first(static_cast<std::size_t>(parts) + 1, 0);
  try {
    const LevelCounts::Level& level = BlocksOf(d);
    for (int p = 0; p < parts; p++) {
      std::int64_t in_part = 0;
      for (std::int64_t b = blocks * p / parts; b < blocks * (p + 1) / parts; b++) in_part += level.count[b];
      first[static_cast<std::size_t>(p) + 1] = first[static_cast<std::size_t>(p)] + in_part;
    }
  } catch (const std::bad_alloc&) {
    first.back() = -1;
  }
  // Without counts (their memory could not be had), in one pass. Counts
  // taken add up to the level's size (LevelCountsFromFile checks a file's),
  // so every part writes within the level's room.
  if (first.back() != level_size_[d]) {
    index.size = table_->RanksAt(d, 0, RanksOf(shape_), level_size_[d], index.ranks.get());
    assert(index.size == level_size_[d]);
    return index;
  }
  std::vector<std::int64_t> found(static_cast<std::size_t>(parts), 0);
  OnThreads(parts, [&](int p) {
    const auto at = static_cast<std::size_t>(p);
    found[at] = table_->RanksAt(d, blocks * p / parts * BlockRanks(), blocks * (p + 1) / parts * BlockRanks(),
                                first[at + 1] - first[at], index.ranks.get() + first[at]);
  });
  index.size = std::accumulate(found.begin(), found.end(), std::int64_t{0});
  assert(index.size == level_size_[d]);
  return index;
}

void TableStore::CountBlocks() const {
  const std::int64_t blocks = Blocks();
  const std::int64_t block_ranks = BlockRanks();
  const std::int64_t ranks = RanksOf(shape_);
  const auto stride = static_cast<std::size_t>(blocks);
  std::vector<std::uint32_t> count(static_cast<std::size_t>(levels_ + 1) * stride, 0);
  std::vector<std::int64_t> in_block(static_cast<std::size_t>(levels_ + 1));
  for (std::int64_t b = 0; b < blocks; b++) {
    std::fill(in_block.begin(), in_block.end(), 0);
    table_->CountLevels(b * block_ranks, std::min(ranks, (b + 1) * block_ranks), in_block.data());
    for (int d = 0; d <= levels_; d++)
      count[static_cast<std::size_t>(d) * stride + static_cast<std::size_t>(b)] =
          static_cast<std::uint32_t>(in_block[static_cast<std::size_t>(d)]);
  }
  counts_.TakeAll(std::move(count), blocks, levels_);
}

const LevelCounts::Level& TableStore::BlocksOf(int d) const {
  return counts_.Of(d, [&] {
    if (!LevelCountsFromFile(d)) CountBlocks();
  });
}

std::int64_t TableStore::RankOfReachable(long long i) const {
  int d = 0;
  while (i >= level_size_[d]) i -= level_size_[d++];
  return RankOfLevel(d, i);
}

std::int64_t TableStore::RankOfLevel(int d, std::int64_t i) const {
  assert(complete() && d >= 0 && d <= levels_ && i >= 0 && i < level_size_[d]);
  const auto [b, left] = counts_.BlockOf(BlocksOf(d), i);
  return table_->NthAt(d, b * BlockRanks(), left);
}

}  // namespace solver
