#include "classic/level.h"

#include <cassert>

#include "classic/internal/kernels.h"
#include "threads/threads.h"

namespace solver {

std::int64_t Level(int n, CodeTables& tables, const OnChunk& on_chunk, int threads, Expand how) {
  assert(n == tables.levels_built + 1 && n <= kLevels);
  // On the bitmaps alone the classic shape takes the general kernels
  // (levels/level.h), which build it in 0.89 of the time its own
  // bitmap-only kernels took; the codes keep these.
  const std::int64_t count = PullsLevel(tables, how, true) ? Pull(tables, Steps(), threads, on_chunk)
                                                           : Push(tables, Steps(), threads, on_chunk);
  TakeLevel(n, tables, count);
  return count;
}

std::int64_t Level(int n, CodeTables& tables, const OnChunk& on_chunk) {
  return Level(n, tables, on_chunk, LevelThreads(), Expand::Auto);
}

}  // namespace solver
