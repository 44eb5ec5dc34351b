#pragma once

#include <cstdint>

#include "classic/tables.h"
#include "levels/level.h"

namespace solver {

// Builds level n of the move codes, as Level (levels/level.h) builds a
// level of the bitmaps, and returns its size. Afterwards PatternA holds the
// new codes too. Where a pattern is reached by several (parent, move) pairs,
// it keeps the code from the highest parent rank, and for that parent the
// highest move. The same way and threads for every choice of `how`.
std::int64_t Level(int n, CodeTables& tables, const OnChunk& on_chunk = {});
std::int64_t Level(int n, CodeTables& tables, const OnChunk& on_chunk, int threads, Expand how);

}  // namespace solver
