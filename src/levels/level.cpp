#include "level.h"

#include <bit>
#include <thread>

#include "child.h"
#include "chunks.h"
#include "move_code.h"

// Codes are written straight into PatternA while the frontier is expanded:
// the reached bitmap still shows the patterns known before this level, so a
// pattern written earlier in the level may be written again, just as the
// scratch table of the plain build would be. PatternC is never needed and
// stays all 0.

namespace {

// The children of one word of frontier patterns that fall in [low, high),
// in three passes so that the scattered reads of each overlap: find them and
// fetch their reached bits; keep the unreached ones and fetch their entries;
// write those in ascending parent and move order.
void PushWord(Tables& tables, const ChildSteps& steps, int w, int low, int high) {
  std::uint64_t* A = tables.PatternA;
  int child[64 * kMoves];
  std::uint64_t code[64 * kMoves];
  int children = 0;
  for (std::uint64_t bits = tables.frontier[w]; bits; bits &= bits - 1) {
    int r = w * 64 + std::countr_zero(bits);
    std::uint64_t parent_code = A[r];
    int t[kMoves];
    Children(steps, r, t);
    for (int m = 1; m <= kMoves; m++) {
      if (t[m - 1] < low || t[m - 1] >= high) continue;
      __builtin_prefetch(&tables.reached[t[m - 1] >> 6]);
      child[children] = t[m - 1];
      code[children] = ChildCode(parent_code, m);
      children++;
    }
  }
  int unreached = 0;
  for (int i = 0; i < children; i++) {
    if (Has(tables.reached, child[i])) continue;
    __builtin_prefetch(&A[child[i]], 1);
    child[unreached] = child[i];
    code[unreached] = code[i];
    unreached++;
  }
  for (int i = 0; i < unreached; i++) {
    // cppcheck-suppress uninitvar ; the first `unreached` entries are all set above
    A[child[i]] = code[i];
    Add(tables.next, child[i]);
  }
}

// Push: every frontier pattern writes its six children, in ascending rank
// and move order, so the last write, the one that stays, comes from the
// highest parent rank and its highest move. Each thread owns one range of
// child ranks, whole bitmap words, and goes through the whole frontier in
// that order writing only its own children: no two threads write the same
// entry or word, and every child still sees its parents in order.
void Push(Tables& tables, const ChildSteps& steps, int threads, std::ostream& out) {
  OnThreads(threads, [&](int part) {
    const int low = kWords / threads * part * 64;
    const int high = part == threads - 1 ? kRanks : kWords / threads * (part + 1) * 64;
    for (int d = 0; d < kChunks; d++) {
      if (part == 0) WriteDot(out);
      for (int w = ChunkBegin(d) / 64; w < ChunkEnd(d) / 64; w++) PushWord(tables, steps, w, low, high);
    }
  });
}

// Finds the parents of the unreached patterns of one word, then reads their
// codes, so that the scattered reads of PatternA overlap.
void PullWord(Tables& tables, const ChildSteps& steps, int w) {
  std::uint64_t* A = tables.PatternA;
  int parent[64];
  int parent_move[64];
  std::uint64_t found = 0;
  for (std::uint64_t open = ~tables.reached[w]; open; open &= open - 1) {
    int b = std::countr_zero(open);
    int neighbour[kMoves];
    Children(steps, w * 64 + b, neighbour);
    int best = -1;
    for (int m = 1; m <= kMoves; m++) {
      int p = neighbour[m - 1];
      if (p > best && Has(tables.frontier, p)) {
        best = p;
        parent_move[b] = m;
      }
    }
    if (best < 0) continue;
    parent[b] = best;
    __builtin_prefetch(&A[best]);
    found |= std::uint64_t{1} << b;
  }
  for (std::uint64_t bits = found; bits; bits &= bits - 1) {
    int b = std::countr_zero(bits);
    A[w * 64 + b] = ChildCode(A[parent[b]], parent_move[b]);
  }
  tables.next[w] = found;
}

// Pull: every unreached pattern looks at its six neighbours (each move is
// its own inverse, so they are also its possible parents) and takes the
// frontier one of highest rank, which is the parent whose write would stay
// in a push. Each rank is decided on its own, so chunks run on any thread.
void Pull(Tables& tables, const ChildSteps& steps, int threads, std::ostream& out) {
  ForEachChunk(threads, &out, [&](int d) {
    for (int w = ChunkBegin(d) / 64; w < ChunkEnd(d) / 64; w++) PullWord(tables, steps, w);
  });
}

// Turns the new level into the frontier: PatternB loses the old level and
// gets the new one, the bitmaps follow. Returns the new level's size.
int Advance(Tables& tables, int threads) {
  std::atomic<int> count{0};
  ForEachChunk(threads, nullptr, [&](int d) {
    int found = 0;
    for (int w = ChunkBegin(d) / 64; w < ChunkEnd(d) / 64; w++) {
      for (std::uint64_t bits = tables.frontier[w]; bits; bits &= bits - 1)
        tables.PatternB[w * 64 + std::countr_zero(bits)] = 0;
      std::uint64_t fresh = tables.next[w];
      for (std::uint64_t bits = fresh; bits; bits &= bits - 1) {
        int r = w * 64 + std::countr_zero(bits);
        tables.PatternB[r] = tables.PatternA[r];
      }
      tables.reached[w] |= fresh;
      tables.frontier[w] = fresh;
      tables.next[w] = 0;
      found += std::popcount(fresh);
    }
    count += found;
  });
  return count;
}

int Count(const std::uint64_t* bits) {
  int count = 0;
  for (int w = 0; w < kWords; w++) count += std::popcount(bits[w]);
  return count;
}

}  // namespace

int LevelThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 8U));
}

void Level(int n, Tables& tables, std::ostream& out, int threads, Expand how) {
  if (how == Expand::Auto) {
    // A push costs six scattered reads and writes per frontier pattern, a
    // pull six mostly local neighbour tests per unreached pattern. Measured
    // here, pull wins once the frontier is a third of the unreached patterns
    // (from level 12 on).
    int frontier = Count(tables.frontier);
    int unreached = kRanks - Count(tables.reached);
    how = 3 * frontier >= unreached ? Expand::Pull : Expand::Push;
  }
  if (how == Expand::Pull)
    Pull(tables, Steps(), threads, out);
  else
    Push(tables, Steps(), threads, out);
  WriteLevelDone(out, n, Advance(tables, threads));
}

void Level(int n, Tables& tables, std::ostream& out) { Level(n, tables, out, LevelThreads(), Expand::Auto); }
