#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

#include "levels/internal/scheduler.h"
#include "levels/internal/spread.h"
#include "levels/mirror.h"
#include "levels/placements.h"
#include "levels/plan.h"

// The level build of any shape: which patterns the next level reaches,
// whatever the order they are found in. Two ways, a push and a pull, with
// the shape's steps looked up at run time, over either of two kinds of
// level: the bitmaps (reached,
// frontier, next), or the two-bit cells alone, where the frontier is every
// cell of its residue and the next level is marked straight into the cells.

namespace solver {

namespace {

using namespace spread;  // NOLINT(google-build-using-namespace): the kernels' own file

// A push whose threads take the frontier's chunks as they come free and
// claim every child with a locked or; the new level is what reached gains,
// told before and after by every chunk.
template <class Level, class Steps>
std::int64_t PushShared(const Level& level, const Steps& steps, int threads, const OnChunk& on_chunk) {
  const int chunks = ChunksOf(level.ranks());
  const Owned all{0, level.ranks()};
  std::atomic<std::int64_t> count{0};
  auto each_chunk = [&](const OnChunk& on_each, auto work) {
    ForEachChunk(threads, chunks, on_each, [&](int d) {
      std::int64_t end = 0;
      const std::int64_t begin = ChunkWords(level.words(), d, end);
      work(begin, end);
    });
  };
  each_chunk(nullptr, [&](std::int64_t begin, std::int64_t end) { level.StartPush(begin, end); });
  each_chunk(on_chunk, [&](std::int64_t begin, std::int64_t end) {
    count += PushWordsOf<Level, true>(level, steps, all, Remote{}, begin, end);
  });
  each_chunk(nullptr, [&](std::int64_t begin, std::int64_t end) { count += level.EndPush(begin, end); });
  return count;
}

template <class Level, class Steps>
std::int64_t Push(const Level& level, const Steps& steps, int threads, const OnChunk& on_chunk) {
  if (PushShares(steps, threads)) return PushShared(level, steps, threads, on_chunk);
  threads = PushThreads(steps, threads);
  std::atomic<std::int64_t> count{0};
  std::atomic<bool> stopped{false};  // on_chunk threw: the others end too
  OnThreads(threads, [&](int part) {
    const Owned own = ThreadOwns(steps, 0, level.ranks(), part, threads);
    const std::int64_t low_word = threads == 1 ? 0 : own.low / 64;
    const std::int64_t high_word = threads == 1 ? level.words() : own.high / 64;
    // Each thread goes through the whole frontier and claims the children
    // it owns; the words low_word to high_word - 1 are its own.
    level.StartPush(low_word, high_word);
    std::int64_t found = 0;
    const int chunks = ChunksOf(level.ranks());
    for (int d = 0; d < chunks && !stopped.load(std::memory_order_relaxed); d++) {
      if (on_chunk && part == 0) CallStopping(on_chunk, stopped);
      std::int64_t end = 0;
      const std::int64_t begin = ChunkWords(level.words(), d, end);
      found += PushWordsOf(level, steps, own, Remote{}, begin, end);
    }
    count += found + level.EndPush(low_word, high_word);
  });
  return count;
}

template <class Level, class Steps>
std::int64_t Pull(const Level& level, const Steps& steps, int threads, const OnChunk& on_chunk) {
  const PullPlan plan(steps, steps.moves());
  std::atomic<std::int64_t> count{0};
  // Each thread writes the words of its own chunks; on the bitmaps, only
  // the frontier is read across words, and no thread writes it.
  ForEachChunk(threads, ChunksOf(level.ranks()), on_chunk, [&](int d) {
    std::int64_t end = 0;
    const std::int64_t begin = ChunkWords(level.words(), d, end);
    count += PullWordsOf(level, steps, plan, begin, end);
  });
  return count;
}

}  // namespace

std::int64_t PushAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk) {
  return Push(OnBitmaps{tables}, steps, threads, on_chunk);
}

std::int64_t PullAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk) {
  return Pull(OnBitmaps{tables}, steps, threads, on_chunk);
}

namespace {

template <class Steps>
// NOLINTNEXTLINE(readability-non-const-parameter): the new level is marked in the cells
std::int64_t LevelOn(int n, const Steps& steps, std::int64_t ranks, std::uint8_t* cells, std::int64_t frontier,
                     std::int64_t unreached, bool every_move_has_deltas, const OnChunk& on_chunk, int threads) {
  const OnCells level{static_cast<std::uint64_t*>(static_cast<void*>(cells)), ranks, ResidueInEveryCell(n - 1),
                      static_cast<std::uint64_t>(ResidueMark(n))};
  return PullPays(frontier, unreached, every_move_has_deltas) ? Pull(level, steps, threads, on_chunk)
                                                              : Push(level, steps, threads, on_chunk);
}

}  // namespace

std::int64_t LevelOnCells(int n, Shape shape, std::uint8_t* cells, std::int64_t frontier, std::int64_t unreached,
                          const OnChunk& on_chunk, int threads) {
  const ShapeSteps& steps = StepsOf(shape);
  return LevelOn(n, steps, RanksOf(shape), cells, frontier, unreached, EveryMoveHasDeltas(steps), on_chunk, threads);
}

std::int64_t LevelOnCells(int n, const PlacementSteps& steps, std::uint8_t* cells, std::int64_t frontier,
                          std::int64_t unreached, const OnChunk& on_chunk, int threads) {
  // Every child of a placement is made from its digits, but they are made
  // once a rank for all its moves, so a pull's first moves cost what a
  // push's do and it stops at the first neighbour found: pulled where a
  // shape with deltas is. Eighteen by sixes' database of seven pieces (98M
  // placements) in 1.87 s so, 2.75 s by the rule of moves without deltas;
  // pulled from twice, four or six times the frontier, 1.88, 1.88 and 3.13 s.
  return LevelOn(n, steps, steps.ranks(), cells, frontier, unreached, true, on_chunk, threads);
}

std::int64_t LevelOnCells(int n, const MirrorSteps& steps, std::uint8_t* cells, std::int64_t frontier,
                          std::int64_t unreached, const OnChunk& on_chunk, int threads) {
  // Made from its pieces as a placement's child is, and pulled where it is.
  return LevelOn(n, steps, steps.ranks(), cells, frontier, unreached, true, on_chunk, threads);
}

}  // namespace solver
