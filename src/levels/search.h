#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "levels/distance_table.h"
#include "pattern/shape.h"

// A search over the patterns themselves, for the shapes whose moves reach
// only a few of their index's ranks: a window of N - 1 (two patterns), of
// N - 2 (at most 2N - 2), or an odd window of N - 3 (k (k + 1)! for
// N = 2k + 2: 32.7 million for 20 pieces by 17, where the index of parity
// classes has 659 billion ranks). Each level is a sorted list of ranks; the
// table is every rank reached, in order, with its distance.

namespace solver {

// Whether the shape is built by the search rather than in cells a rank.
constexpr bool SearchesPatterns(Shape shape) {
  const int short_by = shape.pieces - shape.window;
  return short_by <= 2 || (short_by == 3 && shape.window % 2 == 1);
}

// At most this many patterns the moves of such a shape reach.
constexpr std::int64_t SearchBound(Shape shape) {
  if (shape.pieces - shape.window <= 2) return 2 * std::int64_t{shape.pieces};
  const int k = (shape.pieces - 2) / 2;
  return k * kFactorial[k + 1];
}

// The bytes such a search takes at its peak: the ranks and distances found,
// the sort of them, and a level's children.
constexpr std::uint64_t SearchBytes(Shape shape) { return static_cast<std::uint64_t>(SearchBound(shape)) * 40; }

// Every pattern the moves reach, by rank.
struct FoundPatterns {
  std::vector<std::int64_t> ranks;      // in ascending order
  std::vector<std::uint8_t> distances;  // of each
  std::int64_t level_size[kMostLevels + 1] = {};
  int levels = 0;  // the deepest
};

// Searches the shape's patterns breadth first from solved, calling
// on_level(n) as level n is done. Throws std::bad_alloc where the memory
// cannot be had.
FoundPatterns SearchPatterns(Shape shape, const std::function<void(int level)>& on_level);

// The table of what the search found, which it keeps.
std::unique_ptr<DistanceTable> FoundTableOf(Shape shape, FoundPatterns found);

}  // namespace solver
