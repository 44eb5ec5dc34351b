/*
 * Builds a distance table level by level: Level picks pull or push, expands with the shape's
 * shared steps, then TakeLevel makes the result the new frontier. Levels must come in order, as
 * each call works from the counts and frontier the last one left.
 */
#include "levels/level.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <cassert>

#include "levels/internal/expand.h"
#include "levels/plan.h"

namespace solver {

bool EveryMoveHasDeltas(const ShapeSteps& steps) {
  for (int m = 1; m <= steps.shape().moves(); m++)
    if (!steps.HasDeltas(m)) return false;
  return true;
}

const ShapeSteps& StepsOf(Shape shape) {
  // Made once a shape, and kept: a build and the answers after it share them.
  static std::mutex made;
  // Held by pointer, so a returned reference stays valid while other shapes are added.
  static std::map<std::pair<int, int>, std::unique_ptr<const ShapeSteps>> steps;
  // Held while steps are made too, so threads asking for a new shape at once make it once.
  const std::lock_guard<std::mutex> lock(made);
  auto& kept = steps[{shape.pieces, shape.window}];
  // If making them throws, the entry stays null and the next call tries again.
  if (!kept) kept = std::make_unique<const ShapeSteps>(shape);
  return *kept;
}

std::int64_t Level(int n, Tables& tables, const OnChunk& on_chunk, int threads, Expand how) {
  assert(n == tables.levels_built + 1 && n <= MostLevelsOf(tables.shape));
  const ShapeSteps& steps = StepsOf(tables.shape);
  const std::int64_t count = PullsLevel(tables, how, EveryMoveHasDeltas(steps))
                                 ? PullAny(tables, steps, threads, on_chunk)
                                 : PushAny(tables, steps, threads, on_chunk);
  TakeLevel(n, tables, count);
  return count;
}

bool PullsLevel(const Tables& tables, Expand how, bool every_move_has_deltas) {
  // With 1000 ranks and 400 reached, 600 are left for a pull to find.
  const std::int64_t unreached = tables.ranks - tables.reached_count;
  return how == Expand::Pull ||
         (how == Expand::Auto && PullPays(tables.frontier_count, unreached, every_move_has_deltas));
}

void TakeLevel(int n, Tables& tables, std::int64_t count) {
  // The new level becomes the frontier; the old frontier's bitmap collects
  // the level after.
  std::swap(tables.frontier, tables.next);
  tables.frontier_count = count;
  tables.reached_count += count;
  tables.levels_built = n;
}

std::int64_t Level(int n, Tables& tables, const OnChunk& on_chunk) {
  return Level(n, tables, on_chunk, LevelThreads(), Expand::Auto);
}

}  // namespace solver
