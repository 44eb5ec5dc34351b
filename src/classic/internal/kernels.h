#pragma once

#include <algorithm>

#include "classic/child.h"
#include "classic/tables.h"
#include "levels/internal/scheduler.h"
#include "levels/level.h"

// The move codes' own kernels, with the classic shape's constants compiled
// in, on the level build's scheduler.

namespace solver {

// A level's scan runs over kChunks chunks of kRanksPerDot ranks (the last
// one short), each a whole number of bitmap words.
constexpr int kChunks = (kRanks + kRanksPerDot - 1) / kRanksPerDot;
static_assert(kChunks == LevelChunks(kClassic) && kRanks % 64 == 0, "chunks are whole bitmap words");

inline int ChunkBegin(int d) { return d * kRanksPerDot; }
inline int ChunkEnd(int d) { return std::min(kRanks, (d + 1) * kRanksPerDot); }

template <class Work>
void ForEachChunk(int threads, const OnChunk& on_chunk, const Work& work) {
  ForEachChunk(threads, kChunks, on_chunk, work);
}

// The two ways of finding the next level, each calling on_chunk once for
// every chunk it has scanned. Both put the new codes into PatternA, set their
// ranks in reached, make next exactly the new level (every word of it written)
// and return its size; the frontier stays as it was.

// Each frontier pattern writes its unreached children.
int Push(CodeTables& tables, const ChildSteps& steps, int threads, const OnChunk& on_chunk);

// Each unreached pattern takes its code from a frontier neighbour.
int Pull(CodeTables& tables, const ChildSteps& steps, int threads, const OnChunk& on_chunk);

}  // namespace solver
