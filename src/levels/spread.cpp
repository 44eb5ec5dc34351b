#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "levels/internal/expand.h"
#include "levels/internal/scheduler.h"

// The level build of any shape, on the bitmaps alone: which patterns the
// next level reaches, whatever the order they are found in. Chunks of
// kRanksPerDot ranks, as for the classic shape, so that progress comes as
// often for every shape.

namespace solver {

namespace {

int ChunksOf(const Tables& tables) { return (tables.ranks + kRanksPerDot - 1) / kRanksPerDot; }

int ChunkWords(const Tables& tables, int d, int& end) {
  constexpr int kWordsPerChunk = kRanksPerDot / 64;
  end = std::min(tables.words, (d + 1) * kWordsPerChunk);
  return d * kWordsPerChunk;
}

// The next level is what next holds beyond reached: it joins reached and
// is counted, a word at a time.
int Gather(Tables& tables, int threads) {
  std::atomic<int> count{0};
  ForEachChunk(threads, ChunksOf(tables), {}, [&](int d) {
    int end = 0;
    int found = 0;
    for (int w = ChunkWords(tables, d, end); w < end; w++) {
      const std::uint64_t fresh = tables.next[w] & ~tables.reached[w];
      tables.next[w] = fresh;
      tables.reached[w] |= fresh;
      found += std::popcount(fresh);
    }
    count += found;
  });
  return count;
}

}  // namespace

int PushAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk) {
  std::memset(tables.next, 0, sizeof(std::uint64_t) * static_cast<std::size_t>(tables.words));
  const int moves = tables.shape.moves();
  ForEachChunk(threads, ChunksOf(tables), on_chunk, [&](int d) {
    int end = 0;
    for (int w = ChunkWords(tables, d, end); w < end; w++) {
      for (std::uint64_t bits = tables.frontier[w]; bits; bits &= bits - 1) {
        const int r = w * 64 + std::countr_zero(bits);
        for (int m = 1; m <= moves; m++) {
          const int t = steps.Child(r, m);
          const std::uint64_t bit = std::uint64_t{1} << (t & 63);
          if (tables.reached[t >> 6] & bit) continue;
          // Other threads set bits of the same word: one atomic OR, and only
          // for a bit not already set.
          std::atomic_ref<std::uint64_t> word(tables.next[t >> 6]);
          if (!(word.load(std::memory_order_relaxed) & bit)) word.fetch_or(bit, std::memory_order_relaxed);
        }
      }
    }
  });
  return Gather(tables, threads);
}

int PullAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk) {
  const int moves = tables.shape.moves();
  // Only the frontier is read across words, and no thread writes it; each
  // thread writes the words of its own chunks.
  ForEachChunk(threads, ChunksOf(tables), on_chunk, [&](int d) {
    int end = 0;
    for (int w = ChunkWords(tables, d, end); w < end; w++) {
      std::uint64_t found = 0;
      for (std::uint64_t open = ~tables.reached[w]; open; open &= open - 1) {
        const int b = std::countr_zero(open);
        const int r = w * 64 + b;
        for (int m = 1; m <= moves; m++)
          if (Has(tables.frontier, steps.Child(r, m))) {
            found |= std::uint64_t{1} << b;
            break;
          }
      }
      tables.next[w] = found;
    }
  });
  return Gather(tables, threads);
}

}  // namespace solver
