#pragma once

#include <cstdint>

#include "levels/level.h"
#include "levels/tables.h"
#include "pattern/steps.h"

namespace solver {

// The bits of ranks s to s + length - 1 (length 1 to 64) as the low bits of
// a word, of ranks of 32 or 64 bits.
template <class RankType>
inline std::uint64_t Window(const std::uint64_t* bits, RankType s, int length) {
  const auto word = s >> 6;
  const auto shift = static_cast<int>(s & 63);
  std::uint64_t window = bits[word] >> shift;
  if (shift + length > 64) window |= bits[word + 1] << (64 - shift);
  return length == 64 ? window : window & ((std::uint64_t{1} << length) - 1);
}

// The two ways of finding the next level of any shape on its bitmaps, each
// calling on_chunk once for every chunk it has scanned: each frontier
// pattern marks its unreached children, or each unreached pattern looks
// for a frontier neighbour. Both set the new level's ranks in reached, make
// next exactly the new level and return its size, whatever the order its
// patterns are found in; the frontier stays as it was.
std::int64_t PushAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk);
std::int64_t PullAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk);

}  // namespace solver
