#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

#include "classic/internal/kernels.h"
#include "classic/move_code.h"

namespace solver {

namespace {

// Threads own whole runs of child ranks, which moves 3 to 6 never leave
// (OwnedRanks).
constexpr int kRunRanks = OwnedRanks(kClassic);  // 9!
constexpr int kRuns = kRanks / kRunRanks;
static_assert(kRunRanks % 64 == 0, "a run is whole bitmap words");

// Children per batch, at least: enough for the scattered reads of one stage
// to overlap however sparse the frontier is.
constexpr int kBatch = 256;

struct Owned {
  int low;  // the child ranks a thread claims: low to high - 1
  int high;
};

inline bool Owns(Owned own, int r) { return r >= own.low && r < own.high; }

struct Batch {
  int children;
  int child[kBatch + 64 * kMoves];
  int from[kBatch + 64 * kMoves];  // the parent's rank times 8, plus the move
};

// Adds the children of the frontier patterns of word w that this thread
// claims, parents in descending rank order and each parent's moves from 6
// down to 1, and fetches their reached bits and the parents' codes.
void AddChildren(const CodeTables& tables, const ChildSteps& steps, int w, Owned own, Batch& batch) {
  auto add = [&](int t, int r, int m) {
    __builtin_prefetch(&tables.reached[t >> 6]);
    batch.child[batch.children] = t;
    batch.from[batch.children] = r * 8 + m;
    batch.children++;
  };
  // A word lies in one run of OwnedRanks, so one test tells whether its
  // parents' moves 3 to 6 stay with this thread.
  const bool inside = Owns(own, w * 64);
  for (std::uint64_t bits = tables.frontier[w]; bits;) {
    const int b = 63 - std::countl_zero(bits);
    bits ^= std::uint64_t{1} << b;
    const int r = w * 64 + b;
    __builtin_prefetch(&tables.PatternA[r]);
    if (inside) {
      add(Child<6>(steps, r), r, 6);
      add(Child<5>(steps, r), r, 5);
      add(Child<4>(steps, r), r, 4);
      add(Child<3>(steps, r), r, 3);
    }
    int t = Child<2>(steps, r);
    if (Owns(own, t)) add(t, r, 2);
    t = Child<1>(steps, r);
    if (Owns(own, t)) add(t, r, 1);
  }
}

// Claims the batch's unreached children in order, then writes their codes.
// The first claim of a child wins, so it keeps the code of its highest
// parent and, for that parent, the highest move.
void ClaimAndWrite(CodeTables& tables, Batch& batch) {
  // Without a branch: whether a child was unreached is a coin toss.
  int claimed = 0;
  for (int i = 0; i < batch.children; i++) {
    const int t = batch.child[i];
    const std::uint64_t bit = std::uint64_t{1} << (t & 63);
    const std::uint64_t word = tables.reached[t >> 6];
    tables.reached[t >> 6] = word | bit;
    batch.child[claimed] = t;
    batch.from[claimed] = batch.from[i];
    claimed += (word & bit) == 0;
  }
  std::uint64_t* A = tables.PatternA;
  constexpr int kAhead = 16;
  for (int i = 0; i < std::min(kAhead, claimed); i++) __builtin_prefetch(&A[batch.child[i]], 1);
  for (int i = 0; i < claimed; i++) {
    if (i + kAhead < claimed) __builtin_prefetch(&A[batch.child[i + kAhead]], 1);
    A[batch.child[i]] = ChildCode(A[batch.from[i] >> 3], batch.from[i] & 7);
  }
}

// Each thread owns a range of child ranks and goes through the whole frontier
// in descending order, claiming only its own children: no two threads touch
// the same entry or bitmap word, and every child still sees its parents in
// order. A parent outside the range can reach into it only by move 1 or 2.
//
// A claim sets only the reached bit; the new level is what reached gained,
// taken afterwards from a copy made before, word by word, rather than set
// bit by bit at scattered places during the push.
int PushLevel(CodeTables& tables, const ChildSteps& steps, int threads, const OnChunk& on_chunk) {
  std::atomic<int> count{0};
  std::atomic<bool> stopped{false};  // on_chunk threw: the others end too
  OnThreads(threads, [&](int part) {
    const Owned own = {kRuns * part / threads * kRunRanks, kRuns * (part + 1) / threads * kRunRanks};
    for (int w = own.low / 64; w < own.high / 64; w++) tables.next[w] = tables.reached[w];
    Batch batch;  // NOLINT(cppcoreguidelines-pro-type-member-init): 8 KB filled batch by batch
    for (int d = kChunks - 1; d >= 0 && !stopped.load(std::memory_order_relaxed); d--) {
      if (part == 0 && on_chunk) CallStopping(on_chunk, stopped);
      const int bottom = ChunkBegin(d) / 64;
      for (int w = ChunkEnd(d) / 64 - 1; w >= bottom;) {
        batch.children = 0;
        for (; w >= bottom && batch.children < kBatch; w--)
          if (tables.frontier[w]) AddChildren(tables, steps, w, own, batch);
        ClaimAndWrite(tables, batch);
      }
    }
    int found = 0;
    for (int w = own.low / 64; w < own.high / 64; w++) {
      tables.next[w] ^= tables.reached[w];
      found += std::popcount(tables.next[w]);
    }
    count += found;
  });
  return count;
}

}  // namespace

int Push(CodeTables& tables, const ChildSteps& steps, int threads, const OnChunk& on_chunk) {
  return PushLevel(tables, steps, threads, on_chunk);
}

}  // namespace solver
