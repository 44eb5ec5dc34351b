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

// Push: every frontier pattern writes its six children, in ascending rank
// and move order, so the last write, the one that stays, comes from the
// highest parent rank and its highest move. One thread, because two threads
// could reach the same child out of order.
void Push(Tables& tables, const ChildSteps& steps, std::ostream& out) {
  std::uint64_t* A = tables.PatternA;
  ForEachChunk(1, &out, [&](int d) {
    for (int w = ChunkBegin(d) / 64; w < ChunkEnd(d) / 64; w++) {
      for (std::uint64_t bits = tables.frontier[w]; bits; bits &= bits - 1) {
        int r = w * 64 + std::countr_zero(bits);
        std::uint64_t code = A[r];
        int child[kMoves];
        Children(steps, r, child);
        for (int m = 1; m <= kMoves; m++) {
          int t = child[m - 1];
          if (Has(tables.reached, t)) continue;
          A[t] = ChildCode(code, m);
          Add(tables.next, t);
        }
      }
    }
  });
}

// Pull: every unreached pattern looks at its six neighbours (each move is
// its own inverse, so they are also its possible parents) and takes the
// frontier one of highest rank, which is the parent whose write would stay
// in a push. Each rank is decided on its own, so chunks run on any thread.
void Pull(Tables& tables, const ChildSteps& steps, int threads, std::ostream& out) {
  std::uint64_t* A = tables.PatternA;
  ForEachChunk(threads, &out, [&](int d) {
    // Parents are found for a whole word of ranks before their codes are
    // read, so that the scattered reads of PatternA overlap.
    int parent[64];
    int parent_move[64];
    for (int w = ChunkBegin(d) / 64; w < ChunkEnd(d) / 64; w++) {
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
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 8u));
}

void Level(int n, Tables& tables, std::ostream& out, int threads, Expand how) {
  if (how == Expand::Auto) {
    // A push costs six scattered writes per frontier pattern, a pull six
    // cheap neighbour tests per unreached pattern: pull once the frontier is
    // an eighth of the unreached patterns or more.
    int frontier = Count(tables.frontier);
    int unreached = kRanks - Count(tables.reached);
    how = 8 * frontier >= unreached ? Expand::Pull : Expand::Push;
  }
  if (how == Expand::Pull)
    Pull(tables, Steps(), threads, out);
  else
    Push(tables, Steps(), out);
  WriteLevelDone(out, n, Advance(tables, threads));
}

void Level(int n, Tables& tables, std::ostream& out) { Level(n, tables, out, LevelThreads(), Expand::Auto); }
