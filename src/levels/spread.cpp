#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

#include "levels/internal/expand.h"
#include "levels/internal/scheduler.h"

// The level build of any shape, on the bitmaps alone: which patterns the
// next level reaches, whatever the order they are found in. The same two
// ways as the classic shape's kernels (push.cpp, pull.cpp), with the shape's
// steps looked up at run time.

namespace solver {

namespace {

int ChunksOf(const Tables& tables) { return static_cast<int>((tables.ranks + kRanksPerDot - 1) / kRanksPerDot); }

// The words of chunk d: from the one returned to end - 1.
int ChunkWords(const Tables& tables, int d, int& end) {
  constexpr int kWordsPerChunk = kRanksPerDot / 64;
  end = std::min(tables.words, (d + 1) * kWordsPerChunk);
  return d * kWordsPerChunk;
}

// Moves 3 and up leave positions 1 and 2 alone, so they never take a rank
// out of its block of (N - 3)! ranks; only moves 1 and 2 cross from one
// block to another. Where a block is whole bitmap words, threads own whole
// blocks of child ranks, as in the classic push; else one thread does all
// (only shapes of 10 pieces or fewer, which take milliseconds).
struct Owned {
  std::int64_t low;  // the child ranks a thread claims: low to high - 1
  std::int64_t high;
};

inline bool Owns(Owned own, std::int64_t r) { return r >= own.low && r < own.high; }

constexpr int kBatch = 256;

struct Batch {
  int children = 0;
  std::int64_t child[kBatch + 64 * kMostMoves] = {};
};

// Claims the batch's children in reached: their words were asked for as
// they were added.
inline void Claim(Tables& tables, Batch& batch) {
  for (int i = 0; i < batch.children; i++) {
    const std::int64_t t = batch.child[i];
    tables.reached[t >> 6] |= std::uint64_t{1} << (t & 63);
  }
  batch.children = 0;
}

}  // namespace

namespace {

// Adds the children of the frontier patterns of word w that this thread
// claims, and asks for their reached words.
template <bool kWide, bool kHalf>
void AddChildren(const Tables& tables, const ShapeSteps& steps, int w, Owned own, Batch& batch) {
  const int moves = tables.shape.moves();
  auto add = [&](std::int64_t t) {
    __builtin_prefetch(&tables.reached[t >> 6], 1);
    batch.child[batch.children++] = t;
  };
  // A word lies in one block, so one test tells whether its moves 3 and up
  // stay with this thread.
  const std::int64_t first = std::int64_t{w} * 64;
  const bool inside = Owns(own, first);
  ShapeSteps::WordBlocks blocks_of_word;  // NOLINT(cppcoreguidelines-pro-type-member-init): StartWord fills it
  steps.StartWord<kWide, kHalf>(first, blocks_of_word);
  for (std::uint64_t bits = tables.frontier[w]; bits; bits &= bits - 1) {
    const int b = std::countr_zero(bits);
    const std::int64_t r = first + b;
    const int at = steps.At<kHalf>(r, b);
    if (inside)
      for (int m = 3; m <= moves; m++) add(steps.ChildInWord<kWide, kHalf>(r, at, m, blocks_of_word));
    for (int m = 1; m <= std::min(2, moves); m++) {
      const std::int64_t t = steps.ChildInWord<kWide, kHalf>(r, at, m, blocks_of_word);
      if (Owns(own, t)) add(t);
    }
  }
}

// AddChildren of the kind the steps are, the choice made outside its loop.
void AddWordChildren(const Tables& tables, const ShapeSteps& steps, int w, Owned own, Batch& batch) {
  if (steps.half())
    steps.wide() ? AddChildren<true, true>(tables, steps, w, own, batch)
                 : AddChildren<false, true>(tables, steps, w, own, batch);
  else
    steps.wide() ? AddChildren<true, false>(tables, steps, w, own, batch)
                 : AddChildren<false, false>(tables, steps, w, own, batch);
}

// One thread's part of a push: it goes through the whole frontier and
// claims the children it owns, then returns how many it found new. The words
// low_word to high_word - 1 are its own.
std::int64_t PushPart(Tables& tables, const ShapeSteps& steps, Owned own, int low_word, int high_word,
                      const OnChunk& on_chunk) {
  for (int w = low_word; w < high_word; w++) tables.next[w] = tables.reached[w];
  Batch batch;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled batch by batch
  const int chunks = ChunksOf(tables);
  for (int d = 0; d < chunks; d++) {
    if (on_chunk) on_chunk();
    int end = 0;
    for (int w = ChunkWords(tables, d, end); w < end; w++) {
      if (!tables.frontier[w]) continue;
      AddWordChildren(tables, steps, w, own, batch);
      if (batch.children >= kBatch) Claim(tables, batch);
    }
  }
  Claim(tables, batch);
  // The new level is what reached gained.
  std::int64_t found = 0;
  for (int w = low_word; w < high_word; w++) {
    tables.next[w] ^= tables.reached[w];
    found += std::popcount(tables.next[w]);
  }
  return found;
}

}  // namespace

std::int64_t PushAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk) {
  const std::int64_t block_ranks = OwnedRanks(tables.shape);
  const std::int64_t blocks = tables.ranks / block_ranks;
  if (block_ranks % 64 != 0) threads = 1;
  std::atomic<std::int64_t> count{0};
  OnThreads(threads, [&](int part) {
    const OnChunk none;
    const OnChunk& shown = part == 0 ? on_chunk : none;
    if (threads == 1) {
      count += PushPart(tables, steps, {0, tables.ranks}, 0, tables.words, shown);
      return;
    }
    const Owned own = {blocks * part / threads * block_ranks, blocks * (part + 1) / threads * block_ranks};
    count += PushPart(tables, steps, own, static_cast<int>(own.low / 64), static_cast<int>(own.high / 64), shown);
  });
  return count;
}

namespace {

// For the ranks of word w, those whose move-m neighbour is in the frontier:
// ranks share their delta over runs of the move's block weight, so a run's
// neighbours are consecutive ranks too and their bits come in one window.
template <bool kWide, bool kHalf>
std::uint64_t NeighbourInFrontier(const Tables& tables, const ShapeSteps& steps, int m, int w) {
  const int run = steps.Run(m);
  const std::int64_t first = std::int64_t{w} * 64;
  const int last = static_cast<int>(std::min<std::int64_t>(64, tables.ranks - first));
  if constexpr (kHalf) {
    // Each run's first child, the rest consecutive to it.
    std::uint64_t in = 0;
    for (int b = 0, length = run - static_cast<int>(first % run); b < last; b += length, length = run) {
      length = std::min(length, last - b);
      in |= Window(tables.frontier, steps.Child(first + b, m), length) << b;
    }
    return in;
  }
  const int blocks = steps.Blocks(m);
  int block = steps.Block<kWide>(first, m);
  int length = run - steps.InRun<kWide>(first, m);
  std::uint64_t in = 0;
  for (int b = 0; b < last; b += length, length = run) {
    length = std::min(length, last - b);
    in |= Window(tables.frontier, first + b + steps.Delta<kWide>(m, block), length) << b;
    if (++block == blocks) block = 0;
  }
  return in;
}

// A move whose deltas stay the same over runs at least this long is tested
// a run at a time.
constexpr int kLongRun = 6;
// And only in a word with at least this many unreached ranks.
constexpr int kDenseWord = 4;

}  // namespace

namespace {

// How a pull tests the moves: those whose deltas stay the same over long
// runs a run at a time (in words dense enough), the others rank by rank.
struct PullPlan {
  int runs = 0;
  int run_moves[kMostMoves] = {};
  int singles = 0;
  int order[kMostMoves] = {};  // the others first, then the run moves
  int moves = 0;
  int far = 0;  // the run moves far from the word, by 1 and 2

  PullPlan(const ShapeSteps& steps, int move_count) : moves(move_count) {
    for (int m = 1; m <= moves; m++)
      if (steps.HasDeltas(m) && steps.Run(m) >= kLongRun) run_moves[runs++] = m;
    for (int m = 1; m <= moves; m++)
      if (std::find(run_moves, run_moves + runs, m) == run_moves + runs) order[singles++] = m;
    std::copy(run_moves, run_moves + runs, order + singles);
    far = std::min(runs, 2);
  }
};

// The unreached ranks of word w with a neighbour in the frontier.
template <bool kWide, bool kHalf>
std::uint64_t PullWord(const Tables& tables, const ShapeSteps& steps, const PullPlan& plan, int w) {
  std::uint64_t open = ~tables.reached[w];
  std::uint64_t found = 0;
  int tested = plan.moves;
  if (std::popcount(open) >= kDenseWord) {
    for (int k = 0; k < plan.runs; k++) found |= NeighbourInFrontier<kWide, kHalf>(tables, steps, plan.run_moves[k], w);
    found &= open;
    open &= ~found;
    tested = plan.singles;
  }
  if (!open) return found;
  const std::int64_t first = std::int64_t{w} * 64;
  ShapeSteps::WordBlocks blocks_of_word;  // NOLINT(cppcoreguidelines-pro-type-member-init): StartWord fills it
  steps.StartWord<kWide, kHalf>(first, blocks_of_word);
  for (; open; open &= open - 1) {
    const int b = std::countr_zero(open);
    const std::int64_t r = first + b;
    const int at = steps.At<kHalf>(r, b);
    // All tested, without a branch: each is a coin toss.
    std::uint64_t any = 0;
    for (int k = 0; k < tested; k++)
      any |= static_cast<std::uint64_t>(
          Has(tables.frontier, steps.ChildInWord<kWide, kHalf>(r, at, plan.order[k], blocks_of_word)));
    found |= any << b;
  }
  return found;
}

// Asks for the frontier words that the far run moves of word w reach.
template <bool kWide, bool kHalf>
void FetchFar(const Tables& tables, const ShapeSteps& steps, const PullPlan& plan, int w) {
  const std::int64_t first = std::int64_t{w} * 64;
  for (int k = 0; k < plan.far; k++) {
    const int m = plan.run_moves[k];
    const std::int64_t child =
        kHalf ? steps.Child(first, m) : first + steps.Delta<kWide>(m, steps.Block<kWide>(first, m));
    __builtin_prefetch(&tables.frontier[child >> 6]);
  }
}

// One chunk of a pull: returns the patterns it found.
template <bool kWide, bool kHalf>
std::int64_t PullChunk(Tables& tables, const ShapeSteps& steps, const PullPlan& plan, int d) {
  int end = 0;
  std::int64_t found_in_chunk = 0;
  constexpr int kAhead = 8;
  for (int w = ChunkWords(tables, d, end); w < end; w++) {
    if (w + kAhead < end) FetchFar<kWide, kHalf>(tables, steps, plan, w + kAhead);
    const std::uint64_t found = PullWord<kWide, kHalf>(tables, steps, plan, w);
    tables.next[w] = found;
    tables.reached[w] |= found;
    found_in_chunk += std::popcount(found);
  }
  return found_in_chunk;
}

}  // namespace

std::int64_t PullAny(Tables& tables, const ShapeSteps& steps, int threads, const OnChunk& on_chunk) {
  const PullPlan plan(steps, tables.shape.moves());
  std::atomic<std::int64_t> count{0};
  // Only the frontier is read across words, and no thread writes it; each
  // thread writes the words of its own chunks.
  ForEachChunk(threads, ChunksOf(tables), on_chunk, [&](int d) {
    if (steps.half())
      count +=
          steps.wide() ? PullChunk<true, true>(tables, steps, plan, d) : PullChunk<false, true>(tables, steps, plan, d);
    else
      count += steps.wide() ? PullChunk<true, false>(tables, steps, plan, d)
                            : PullChunk<false, false>(tables, steps, plan, d);
  });
  return count;
}

}  // namespace solver
