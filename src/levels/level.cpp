#include "levels/level.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <cassert>

#include "levels/internal/expand.h"

namespace solver {

bool PullPays(std::int64_t frontier, std::int64_t unreached, bool every_move_has_deltas) {
  // A push costs six scattered claims per frontier pattern, a pull six
  // neighbour tests per unreached pattern, most of them a run at a time.
  // Measured with `make bench` (BM_Level, levels 9 to 13), push against
  // pull: level 10 61 against 242 ms, level 11 (frontier 5.0M, unreached
  // 33.1M) 139 against 279 ms, level 12 (frontier 12.4M, unreached 20.6M)
  // 262 against 233 ms, level 13 261 against 110 ms. The frontier's third
  // of the unreached patterns falls between levels 11 and 12.
  if (every_move_has_deltas) return 3 * frontier >= unreached;
  // A move without deltas makes its child in a pull for nearly every
  // unreached pattern that the next level will not hold, as in a push for
  // every frontier pattern: thirteen by tens' level 49 (frontier 28.5M,
  // unreached 82.2M) took 2.82 s to pull and 0.65 s to push, level 52
  // (frontier 16.3M, unreached 19.0M) 0.60 s against 0.42 s.
  return frontier >= unreached;
}

bool EveryMoveHasDeltas(const ShapeSteps& steps) {
  for (int m = 1; m <= steps.shape().moves(); m++)
    if (!steps.HasDeltas(m)) return false;
  return true;
}

const ShapeSteps& StepsOf(Shape shape) {
  // Made once a shape, and kept: a build and the answers after it share them.
  static std::mutex made;
  static std::map<std::pair<int, int>, std::unique_ptr<const ShapeSteps>> steps;
  const std::lock_guard<std::mutex> lock(made);
  auto& kept = steps[{shape.pieces, shape.window}];
  if (!kept) kept = std::make_unique<const ShapeSteps>(shape);
  return *kept;
}

int LevelThreads() {
#ifdef __EMSCRIPTEN__
  return 1;  // the page's web worker is one thread
#endif
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 8U));
}

std::int64_t Level(int n, Tables& tables, const OnChunk& on_chunk, int threads, Expand how) {
  assert(n == tables.levels_built + 1 && (n <= kLevels || tables.shape != kClassic));
  const std::int64_t unreached = tables.ranks - tables.reached_count;
  const auto pull = [&](bool every_move_has_deltas) {
    return how == Expand::Pull ||
           (how == Expand::Auto && PullPays(tables.frontier_count, unreached, every_move_has_deltas));
  };
  std::int64_t count = 0;
  // The classic shape's move codes have kernels of their own; on the
  // bitmaps alone every shape, the classic one too, takes the general ones,
  // which build twelve by sixes in 0.89 of the time its own bitmap-only
  // kernels took.
  if (tables.shape == kClassic && tables.PatternA) {
    count = pull(true) ? Pull(tables, Steps(), threads, on_chunk) : Push(tables, Steps(), threads, on_chunk);
  } else {
    const ShapeSteps& steps = StepsOf(tables.shape);
    count = pull(EveryMoveHasDeltas(steps)) ? PullAny(tables, steps, threads, on_chunk)
                                            : PushAny(tables, steps, threads, on_chunk);
  }
  // The new level becomes the frontier; the old frontier's bitmap collects
  // the level after.
  std::swap(tables.frontier, tables.next);
  tables.frontier_count = count;
  tables.reached_count += count;
  tables.levels_built = n;
  return count;
}

std::int64_t Level(int n, Tables& tables, const OnChunk& on_chunk) {
  return Level(n, tables, on_chunk, LevelThreads(), Expand::Auto);
}

}  // namespace solver
