#pragma once

#include <cstdint>

#include "levels/level.h"
#include "levels/tables.h"
#include "pattern/child.h"
#include "pattern/steps.h"

namespace solver {

// The bits of ranks s to s + length - 1 (length 1 to 64) as the low bits of
// a word: int for the classic ranks, 64 bits for any shape's.
template <class RankType>
inline std::uint64_t Window(const std::uint64_t* bits, RankType s, int length) {
  const auto word = s >> 6;
  const auto shift = static_cast<int>(s & 63);
  std::uint64_t window = bits[word] >> shift;
  if (shift + length > 64) window |= bits[word + 1] << (64 - shift);
  return length == 64 ? window : window & ((std::uint64_t{1} << length) - 1);
}

// The two ways of finding the next level, each calling on_chunk once for
// every chunk it has scanned. Both put the new codes into PatternA, set their
// ranks in reached, make next exactly the new level (every word of it written)
// and return its size; the frontier stays as it was.

// Each frontier pattern writes its unreached children.
int Push(Tables& tables, const ChildSteps& steps, int threads, const OnChunk& on_chunk);

// Each unreached pattern takes its code from a frontier neighbour.
int Pull(Tables& tables, const ChildSteps& steps, int threads, const OnChunk& on_chunk);

// Any shape, on its bitmaps: the next level's patterns, found in any order.
std::int64_t PushAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk);
std::int64_t PullAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk);

}  // namespace solver
