#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "levels/cell_format.h"
#include "levels/internal/expand.h"
#include "levels/share.h"

// The kernels of the level build of any shape (spread.cpp over the whole
// index, share.cpp over one share of it): which patterns the next level
// reaches, whatever the order they are found in, over either of two kinds
// of level: the bitmaps (reached, frontier, next), or the two-bit cells
// alone, where the frontier is every cell of its residue and the next level
// is marked straight into the cells.

namespace solver::spread {

inline int ChunksOf(std::int64_t ranks) { return static_cast<int>((ranks + kRanksPerDot - 1) / kRanksPerDot); }

// The words of chunk d: from the one returned to end - 1.
inline std::int64_t ChunkWords(std::int64_t words, int d, std::int64_t& end) {
  constexpr std::int64_t kWordsPerChunk = kRanksPerDot / 64;
  end = std::min(words, (d + 1) * kWordsPerChunk);
  return d * kWordsPerChunk;
}

// A level on the bitmaps: 64 ranks a word, the frontier's and the
// reached ones' bits read in place, the new level's gathered in next.
struct OnBitmaps {
  Tables& tables;
  std::int64_t ranks() const { return tables.ranks; }
  std::int64_t words() const { return tables.words; }
  std::uint64_t SourceWord(std::int64_t w) const { return tables.frontier[w]; }
  bool Source(std::int64_t t) const { return Has(tables.frontier, t); }
  std::uint64_t Sources(std::int64_t s, int length) const { return Window(tables.frontier, s, length); }
  // The bits past the last rank count as reached.
  std::uint64_t Open(std::int64_t w) const { return ~tables.reached[w]; }
  void Mark(std::int64_t w, std::uint64_t found) const {
    tables.next[w] = found;
    tables.reached[w] |= found;
  }
  // Whether rank t is not yet reached, and marks it in the new level: for
  // the ranks a share learns from others after its pull.
  bool IsOpen(std::int64_t t) const { return !Has(tables.reached, t); }
  void MarkOne(std::int64_t t) const {
    Add(tables.next, t);
    Add(tables.reached, t);
  }
  void Ask(std::int64_t t) const { __builtin_prefetch(&tables.reached[t >> 6], 1); }
  void Fetch(std::int64_t t) const { __builtin_prefetch(&tables.frontier[t >> 6]); }
  // A push claims its children in reached; what reached gains over the
  // words low to high - 1 is the new level.
  void StartPush(std::int64_t low, std::int64_t high) const {
    for (std::int64_t w = low; w < high; w++) tables.next[w] = tables.reached[w];
  }
  static std::int64_t Claim(const OnBitmaps& level, const std::int64_t* child, int count) {
    for (int i = 0; i < count; i++) Add(level.tables.reached, child[i]);
    return 0;
  }
  // Where every thread may claim any child: a locked or.
  static std::int64_t ClaimShared(const OnBitmaps& level, const std::int64_t* child, int count) {
    for (int i = 0; i < count; i++) {
      const std::int64_t t = child[i];
      __atomic_fetch_or(&level.tables.reached[t >> 6], std::uint64_t{1} << (t & 63), __ATOMIC_RELAXED);
    }
    return 0;
  }
  std::int64_t EndPush(std::int64_t low, std::int64_t high) const {
    std::int64_t found = 0;
    for (std::int64_t w = low; w < high; w++) {
      tables.next[w] ^= tables.reached[w];
      found += std::popcount(tables.next[w]);
    }
    return found;
  }
};

// Gathers the even bits of a word, bit 2i to bit i.
inline std::uint64_t EvenBits(std::uint64_t x) {
  x &= 0x5555555555555555;
  x = (x | (x >> 1)) & 0x3333333333333333;
  x = (x | (x >> 2)) & 0x0f0f0f0f0f0f0f0f;
  x = (x | (x >> 4)) & 0x00ff00ff00ff00ff;
  x = (x | (x >> 8)) & 0x0000ffff0000ffff;
  return (x | (x >> 16)) & 0x00000000ffffffff;
}

// Spreads 32 bits to the even bits, bit i to bit 2i.
inline std::uint64_t SpreadBits(std::uint64_t x) {
  x &= 0x00000000ffffffff;
  x = (x | (x << 16)) & 0x0000ffff0000ffff;
  x = (x | (x << 8)) & 0x00ff00ff00ff00ff;
  x = (x | (x << 4)) & 0x0f0f0f0f0f0f0f0f;
  x = (x | (x << 2)) & 0x3333333333333333;
  return (x | (x << 1)) & 0x5555555555555555;
}

// A level on two-bit cells alone (distance_table.h): 0 unreached, else the
// distance mod 3, plus 1. The frontier, level n, is every cell of n's
// residue: those of levels n - 3, n - 6 and so on too, but their neighbours
// are all within n - 2 moves, so they add nothing to a push, and no
// unreached pattern has one for a neighbour. The new level is marked with
// the next residue as it is found, which is neither 0 nor the frontier's.
// Threads read the cells that others write, a whole word at a time; a word
// read just before or after a write differs only in cells the reader does
// not take for either.
struct OnCells {
  std::uint64_t* cells;  // 32 cells a word, rank r at bits 2 (r mod 32)
  std::int64_t rank_count;
  std::uint64_t source;  // the frontier's residue in every cell of a word
  std::uint64_t mark;    // the new level's, in the low cell

  std::int64_t ranks() const { return rank_count; }
  std::int64_t words() const { return (rank_count + 63) / 64; }
  std::int64_t CellWords() const { return (rank_count + 31) / 32; }
  std::uint64_t Load(std::int64_t i) const { return __atomic_load_n(&cells[i], __ATOMIC_RELAXED); }
  // The cells of word i (the ranks 32i to 32i + 31) that hold every
  // cell of `value`, as 32 bits.
  std::uint64_t Equal(std::int64_t i, std::uint64_t value) const {
    if (i >= CellWords()) return 0;  // a last word of 64 ranks that ends in the first half
    const std::uint64_t same = ~(Load(i) ^ value);
    return EvenBits(same & (same >> 1));
  }
  std::uint64_t SourceWord(std::int64_t w) const { return Equal(2 * w, source) | (Equal((2 * w) + 1, source) << 32); }
  bool Source(std::int64_t t) const { return ((Load(t >> 5) >> (2 * (t & 31))) & 3) == (source & 3); }
  std::uint64_t Sources(std::int64_t s, int length) const {
    const std::int64_t word = s >> 6;
    const auto shift = static_cast<int>(s & 63);
    std::uint64_t window = SourceWord(word) >> shift;
    if (shift + length > 64) window |= SourceWord(word + 1) << (64 - shift);
    return length == 64 ? window : window & ((std::uint64_t{1} << length) - 1);
  }
  std::uint64_t Open(std::int64_t w) const {
    const std::uint64_t open = Equal(2 * w, 0) | (Equal((2 * w) + 1, 0) << 32);
    const std::int64_t past = ranks() - (w * 64);
    return past >= 64 ? open : open & ((std::uint64_t{1} << past) - 1);
  }
  void Mark(std::int64_t w, std::uint64_t found) const {
    for (int half = 0; half < 2; half++) {
      const std::uint64_t cells_found = SpreadBits(found >> (32 * half));
      if (!cells_found) continue;
      std::uint64_t* word = &cells[(2 * w) + half];
      __atomic_store_n(word, Load((2 * w) + half) | (cells_found * mark), __ATOMIC_RELAXED);
    }
  }
  bool IsOpen(std::int64_t t) const { return ((Load(t >> 5) >> (2 * (t & 31))) & 3) == 0; }
  void MarkOne(std::int64_t t) const {
    __atomic_store_n(&cells[t >> 5], Load(t >> 5) | (mark << (2 * (t & 31))), __ATOMIC_RELAXED);
  }
  void Ask(std::int64_t t) const { __builtin_prefetch(&cells[t >> 5], 1); }
  void Fetch(std::int64_t t) const { __builtin_prefetch(&cells[t >> 5]); }
  static void StartPush(std::int64_t /*low*/, std::int64_t /*high*/) {}
  // A push claims only the children its thread owns: the cells it writes
  // are its own.
  static std::int64_t Claim(const OnCells& level, const std::int64_t* child, int count) {
    std::int64_t found = 0;
    for (int i = 0; i < count; i++) {
      const std::int64_t t = child[i];
      const std::uint64_t word = level.Load(t >> 5);
      const int shift = 2 * static_cast<int>(t & 31);
      if ((word >> shift) & 3) continue;
      __atomic_store_n(&level.cells[t >> 5], word | (level.mark << shift), __ATOMIC_RELAXED);
      found++;
    }
    return found;
  }
  // Where every thread may claim any child: a locked or of the new level's
  // residue into an unreached cell, which only another claim of the same
  // residue can have taken meanwhile; the one that found it 0 counts it.
  static std::int64_t ClaimShared(const OnCells& level, const std::int64_t* child, int count) {
    std::int64_t found = 0;
    for (int i = 0; i < count; i++) {
      const std::int64_t t = child[i];
      const int shift = 2 * static_cast<int>(t & 31);
      if ((level.Load(t >> 5) >> shift) & 3) continue;
      const std::uint64_t was = __atomic_fetch_or(&level.cells[t >> 5], level.mark << shift, __ATOMIC_RELAXED);
      if (((was >> shift) & 3) == 0) found++;
    }
    return found;
  }
  static std::int64_t EndPush(std::int64_t /*low*/, std::int64_t /*high*/) { return 0; }
};

// Level n's build on a shape's two-bit cells: the frontier is n - 1's mark.
inline OnCells OnCellsOfLevel(int n, Shape shape, std::uint8_t* cells) {
  return OnCells{static_cast<std::uint64_t*>(static_cast<void*>(cells)), RanksOf(shape), ResidueInEveryCell(n - 1),
                 static_cast<std::uint64_t>(ResidueMark(n))};
}

// Moves 3 and up leave positions 1 and 2 alone, so they never take a rank
// out of its run of (N - 3)! ranks; only moves 1 and 2 cross from one
// run to another. Where a run is whole bitmap words, threads own whole
// runs of child ranks; else one thread does all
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

// Claims the batch's children: their words were asked for as they were
// added. Returns how many were new, where the level can tell at once.
template <class Level, bool kShared = false>
inline std::int64_t Claim(const Level& level, Batch& batch) {
  const std::int64_t found = kShared ? Level::ClaimShared(level, batch.child, batch.children)
                                     : Level::Claim(level, batch.child, batch.children);
  batch.children = 0;
  return found;
}

// Where a push over one share of the index keeps the children that fall
// outside it, by moves 1 and 2, for the shares that hold them: `ranks`
// null keeps none (the whole index, or a thread that leaves them to
// another).
struct Remote {
  Owned held{};  // the share's ranks
  const Partition* partition = nullptr;
  std::vector<std::vector<std::int64_t>>* ranks = nullptr;  // by the part that holds them
};

// The children by moves 1 and 2 that a thread keeps for other shares,
// gathered a batch at a time, then sorted by the part that holds them.
struct Kept {
  int children = 0;
  std::int64_t child[kBatch + 64 * 2] = {};
};

inline void SortKept(const Remote& remote, Kept& kept) {
  for (int i = 0; i < kept.children; i++) {
    const std::int64_t t = kept.child[i];
    (*remote.ranks)[static_cast<std::size_t>(remote.partition->PartOf(t))].push_back(t);
  }
  kept.children = 0;
}

// Adds the children of the frontier patterns of word w, `bits`, that this
// thread claims, and asks for their words; keeps those outside the share
// where remote says.
template <class Level, bool kWide, bool kHalf, class Steps>
void AddChildren(const Level& level, const Steps& steps, std::int64_t w, std::uint64_t bits, Owned own,
                 const Remote& remote, Batch& batch, Kept& kept) {
  const bool keeps = remote.ranks != nullptr;
  const int moves = steps.moves();
  auto add = [&](std::int64_t t) {
    level.Ask(t);
    batch.child[batch.children++] = t;
  };
  // A word lies in one run of OwnedRanks, so one test tells whether its moves 3 and up
  // stay with this thread.
  const std::int64_t first = w * 64;
  const bool inside = Owns(own, first);
  typename Steps::WordWindows windows_of_word;  // NOLINT(cppcoreguidelines-pro-type-member-init): StartWord fills it
  steps.template StartWord<kWide, kHalf>(first, windows_of_word);
  for (; bits; bits &= bits - 1) {
    const int b = std::countr_zero(bits);
    const std::int64_t r = first + b;
    const int at = steps.template At<kHalf>(r, b);
    if (inside)
      for (int m = 3; m <= moves; m++) add(steps.template ChildInWord<kWide, kHalf>(r, at, m, windows_of_word));
    for (int m = 1; m <= std::min(2, moves); m++) {
      // Whether such a child is this thread's is a coin toss in a share of
      // the index, so there is no branch on it: it is written to both
      // lists, and counted in one (2% of thirteen by sixes on two
      // processes).
      const std::int64_t t = steps.template ChildInWord<kWide, kHalf>(r, at, m, windows_of_word);
      const bool mine = Owns(own, t);
      level.Ask(mine ? t : r);  // not another thread's or share's word
      batch.child[batch.children] = t;
      batch.children += static_cast<int>(mine);
      kept.child[kept.children] = t;
      kept.children += static_cast<int>(keeps && !mine && !Owns(remote.held, t));
    }
  }
}

// One thread's part of a push over the frontier's words low_word to
// high_word - 1: claims the children it owns (kShared: every child, with
// ClaimShared), and returns how many of them it could tell were new.
template <class Level, bool kWide, bool kHalf, bool kShared, class Steps>
std::int64_t PushWords(const Level& level, const Steps& steps, Owned own, const Remote& remote, std::int64_t low_word,
                       std::int64_t high_word) {
  Batch batch;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled batch by batch
  Kept kept;    // NOLINT(cppcoreguidelines-pro-type-member-init): likewise
  std::int64_t found = 0;
  for (std::int64_t w = low_word; w < high_word; w++) {
    const std::uint64_t bits = level.SourceWord(w);
    if (!bits) continue;
    AddChildren<Level, kWide, kHalf>(level, steps, w, bits, own, remote, batch, kept);
    if (batch.children >= kBatch) found += Claim<Level, kShared>(level, batch);
    if (kept.children >= kBatch) SortKept(remote, kept);
  }
  if (kept.children > 0) SortKept(remote, kept);
  return found + Claim<Level, kShared>(level, batch);
}

// PushWords of the kind the steps are, the choice made outside its loops.
template <class Level, bool kShared = false, class Steps>
std::int64_t PushWordsOf(const Level& level, const Steps& steps, Owned own, const Remote& remote, std::int64_t low_word,
                         std::int64_t high_word) {
  if (steps.half())
    return steps.wide() ? PushWords<Level, true, true, kShared>(level, steps, own, remote, low_word, high_word)
                        : PushWords<Level, false, true, kShared>(level, steps, own, remote, low_word, high_word);
  return steps.wide() ? PushWords<Level, true, false, kShared>(level, steps, own, remote, low_word, high_word)
                      : PushWords<Level, false, false, kShared>(level, steps, own, remote, low_word, high_word);
}

// The child ranks each of `threads` threads claims of the ranks low to
// high - 1, whole runs of OwnedRanks (shape.h) each, so that threads write
// no word in common; one thread where a run is not whole words.
template <class Steps>
int PushThreads(const Steps& steps, int threads) {
  return steps.owned_ranks() % 64 == 0 ? threads : 1;
}
template <class Steps>
Owned ThreadOwns(const Steps& steps, std::int64_t low, std::int64_t high, int part, int threads) {
  if (threads == 1) return {low, high};
  const std::int64_t run_ranks = steps.owned_ranks();
  const std::int64_t runs = (high - low) / run_ranks;
  return {low + (runs * part / threads * run_ranks), low + (runs * (part + 1) / threads * run_ranks)};
}

// Whether a push shares its claims out instead: owned claims have every
// thread make the children by moves 1 and 2 of every frontier pattern.
// Where either has no deltas, making it costs more than a locked claim; and
// on four threads and more, the children made over and over cost more too:
// twelve by sixes' compact build took 0.22 s owned, 0.21 s shared on 4
// cores, 0.165 and 0.13 on 15, but 0.32 and 0.37 on 2 (13/6: 1.85 and 0.89
// s on 15).
constexpr int kSharedThreads = 4;
template <class Steps>
bool PushShares(const Steps& steps, int threads) {
  if (threads >= kSharedThreads) return true;
  for (int m = 1; m <= std::min(2, steps.moves()); m++)
    if (!steps.HasDeltas(m)) return true;
  return false;
}

// For the ranks of word w, those whose move-m neighbour is in the frontier:
// ranks share their delta over runs of the move's window weight, so a run's
// neighbours are consecutive ranks too and their bits come in one window.
template <class Level, bool kWide, bool kHalf, class Steps>
std::uint64_t NeighbourInFrontier(const Level& level, const Steps& steps, int m, std::int64_t w) {
  const int run = steps.Run(m);
  const std::int64_t first = w * 64;
  const int last = static_cast<int>(std::min<std::int64_t>(64, level.ranks() - first));
  if constexpr (kHalf) {
    // Each run's first child, the rest consecutive to it.
    std::uint64_t in = 0;
    for (int b = 0, length = run - static_cast<int>(first % run); b < last; b += length, length = run) {
      length = std::min(length, last - b);
      in |= level.Sources(steps.Child(first + b, m), length) << b;
    }
    return in;
  }
  const int values = steps.Values(m);
  int window = steps.template Window<kWide>(first, m);
  int length = run - steps.template InRun<kWide>(first, m);
  std::uint64_t in = 0;
  for (int b = 0; b < last; b += length, length = run) {
    length = std::min(length, last - b);
    in |= level.Sources(first + b + steps.template Delta<kWide>(m, window), length) << b;
    if (++window == values) window = 0;
  }
  return in;
}

// A move whose deltas stay the same over runs at least this long is tested
// a run at a time.
constexpr int kLongRun = 6;
// And only in a word with at least this many unreached ranks.
constexpr int kDenseWord = 4;

// How a pull tests the moves: those whose deltas stay the same over long
// runs a run at a time (in words dense enough), the others rank by rank.
struct PullPlan {
  int runs = 0;
  int run_moves[kMostMoves] = {};
  int singles = 0;
  int order[kMostMoves] = {};  // the others with deltas first, then the run moves
  int quick = 0;               // the moves of order
  int slow = 0;
  int slow_moves[kMostMoves] = {};  // the moves without deltas
  int far = 0;                      // the run moves far from the word, by 1 and 2

  template <class Steps>
  PullPlan(const Steps& steps, int moves) {
    for (int m = 1; m <= moves; m++)
      if (steps.HasDeltas(m) && steps.Run(m) >= kLongRun) run_moves[runs++] = m;
    for (int m = 1; m <= moves; m++) {
      if (!steps.HasDeltas(m))
        slow_moves[slow++] = m;
      else if (std::find(run_moves, run_moves + runs, m) == run_moves + runs)
        order[singles++] = m;
    }
    std::copy(run_moves, run_moves + runs, order + singles);
    quick = singles + runs;
    far = std::min(runs, 2);
  }
};

// PullWord where no move has deltas (an index of placements or of mirror
// classes): every child of the word's unreached ranks is made first and its
// cell asked for, then all are tested, so that the reads of scattered cells
// overlap rather than wait one on another. Fifteen by tens' pulls spent four
// fifths of their time waiting on them, one a move.
template <class Level, bool kWide, bool kHalf, class Steps>
std::uint64_t PullWordAsking(const Level& level, const Steps& steps, const PullPlan& plan, std::int64_t w,
                             std::uint64_t open) {
  const std::int64_t first = w * 64;
  typename Steps::WordWindows windows_of_word;  // NOLINT(cppcoreguidelines-pro-type-member-init): StartWord fills it
  steps.template StartWord<kWide, kHalf>(first, windows_of_word);
  std::int64_t child[kMostMoves];
  std::uint64_t found = 0;
  // A rank's children are asked for while the rank before it is tested.
  std::int64_t before[kMostMoves];
  int before_bit = -1;
  auto test = [&](const std::int64_t* of, int b) {
    std::uint64_t any = 0;
    for (int k = 0; k < plan.slow; k++) any |= static_cast<std::uint64_t>(level.Source(of[k]));
    found |= any << b;
  };
  for (; open; open &= open - 1) {
    const int b = std::countr_zero(open);
    const std::int64_t r = first + b;
    const int at = steps.template At<kHalf>(r, b);
    for (int k = 0; k < plan.slow; k++) {
      child[k] = steps.template ChildInWord<kWide, kHalf>(r, at, plan.slow_moves[k], windows_of_word);
      level.Fetch(child[k]);
    }
    if (before_bit >= 0) test(before, before_bit);
    std::copy(child, child + plan.slow, before);
    before_bit = b;
  }
  if (before_bit >= 0) test(before, before_bit);
  return found;
}

// The unreached ranks of word w with a neighbour in the frontier.
template <class Level, bool kWide, bool kHalf, class Steps>
std::uint64_t PullWord(const Level& level, const Steps& steps, const PullPlan& plan, std::int64_t w) {
  std::uint64_t open = level.Open(w);
  if (plan.quick == 0) return open ? PullWordAsking<Level, kWide, kHalf>(level, steps, plan, w, open) : 0;
  std::uint64_t found = 0;
  int tested = plan.quick;
  if (std::popcount(open) >= kDenseWord) {
    for (int k = 0; k < plan.runs; k++)
      found |= NeighbourInFrontier<Level, kWide, kHalf>(level, steps, plan.run_moves[k], w);
    found &= open;
    open &= ~found;
    tested = plan.singles;
  }
  if (!open) return found;
  const std::int64_t first = w * 64;
  typename Steps::WordWindows windows_of_word;  // NOLINT(cppcoreguidelines-pro-type-member-init): StartWord fills it
  steps.template StartWord<kWide, kHalf>(first, windows_of_word);
  for (; open; open &= open - 1) {
    const int b = std::countr_zero(open);
    const std::int64_t r = first + b;
    const int at = steps.template At<kHalf>(r, b);
    // All tested, without a branch: each is a coin toss.
    std::uint64_t any = 0;
    for (int k = 0; k < tested; k++)
      any |= static_cast<std::uint64_t>(
          level.Source(steps.template ChildInWord<kWide, kHalf>(r, at, plan.order[k], windows_of_word)));
    // A move without deltas costs more than a branch: made only while no
    // neighbour has been found.
    for (int k = 0; k < plan.slow && !any; k++)
      any = static_cast<std::uint64_t>(
          level.Source(steps.template ChildInWord<kWide, kHalf>(r, at, plan.slow_moves[k], windows_of_word)));
    found |= any << b;
  }
  return found;
}

// Asks for the frontier words that the far run moves of word w reach.
template <class Level, bool kWide, bool kHalf, class Steps>
void FetchFar(const Level& level, const Steps& steps, const PullPlan& plan, std::int64_t w) {
  const std::int64_t first = w * 64;
  for (int k = 0; k < plan.far; k++) {
    const int m = plan.run_moves[k];
    const std::int64_t child =
        kHalf ? steps.Child(first, m) : first + steps.template Delta<kWide>(m, steps.template Window<kWide>(first, m));
    level.Fetch(child);
  }
}

// A pull over the words low_word to high_word - 1: returns the patterns it
// found.
template <class Level, bool kWide, bool kHalf, class Steps>
std::int64_t PullWords(const Level& level, const Steps& steps, const PullPlan& plan, std::int64_t low_word,
                       std::int64_t high_word) {
  std::int64_t found_in_words = 0;
  constexpr int kAhead = 8;
  for (std::int64_t w = low_word; w < high_word; w++) {
    if (w + kAhead < high_word) FetchFar<Level, kWide, kHalf>(level, steps, plan, w + kAhead);
    const std::uint64_t found = PullWord<Level, kWide, kHalf>(level, steps, plan, w);
    level.Mark(w, found);
    found_in_words += std::popcount(found);
  }
  return found_in_words;
}

// PullWords of the kind the steps are.
template <class Level, class Steps>
std::int64_t PullWordsOf(const Level& level, const Steps& steps, const PullPlan& plan, std::int64_t low_word,
                         std::int64_t high_word) {
  if (steps.half())
    return steps.wide() ? PullWords<Level, true, true>(level, steps, plan, low_word, high_word)
                        : PullWords<Level, false, true>(level, steps, plan, low_word, high_word);
  return steps.wide() ? PullWords<Level, true, false>(level, steps, plan, low_word, high_word)
                      : PullWords<Level, false, false>(level, steps, plan, low_word, high_word);
}

}  // namespace solver::spread
