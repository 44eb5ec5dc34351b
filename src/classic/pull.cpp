#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

#include "classic/internal/kernels.h"
#include "classic/move_code.h"
#include "levels/internal/expand.h"

namespace solver {

// An unreached pattern's six neighbours are also its possible parents (every
// move is its own inverse). The one a push would leave in place is the
// frontier neighbour of highest rank, and the neighbours' order is fixed by
// the moves: the neighbour by move m first differs from the pattern at the
// rank digit of position m, so one by a lower move ranks above one by a
// higher move exactly when it ranks above the pattern itself. From highest
// to lowest: the neighbours above by moves 1 to 6, then those below by
// moves 6 to 1.

namespace {

// For the 64 ranks of word w, those whose move-m neighbour is in the
// frontier; above gets the ranks whose move-m neighbour ranks higher. Ranks
// share their delta over runs of kWindowWeight[m], so a run's neighbours are
// consecutive ranks too and their bits come in one window.
template <int m>
std::uint64_t NeighbourInFrontier(const CodeTables& tables, const ChildSteps& steps, int w, std::uint64_t& above) {
  constexpr int kRun = kWindowWeight[m];
  const int first = w * 64;
  int window = first / kRun % kWindowValues[m];
  int length = kRun - first % kRun;
  std::uint64_t in = 0;
  above = 0;
  for (int b = 0; b < 64; b += length, length = kRun) {
    length = std::min(length, 64 - b);
    const int delta = steps.delta[m][window];
    in |= Window(tables.frontier, first + b + delta, length) << b;
    if (delta > 0) above |= (length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1) << b;
    if (++window == kWindowValues[m]) window = 0;
  }
  return in;
}

// The parents found for one word of ranks, their codes fetched.
struct Parents {
  int word;
  std::uint64_t found;  // the ranks of the word that have a parent
  int rank[64];
  int move[64];
};

inline void Found(const CodeTables& tables, Parents& parents, int b, int p, int m) {
  __builtin_prefetch(&tables.PatternA[p]);
  parents.rank[b] = p;
  parents.move[b] = m;
  parents.found |= std::uint64_t{1} << b;
}

// Gives the ranks of `hit` move m's neighbour as parent.
template <int m>
void Take(const CodeTables& tables, const ChildSteps& steps, std::uint64_t hit, Parents& parents) {
  for (; hit; hit &= hit - 1) {
    const int b = std::countr_zero(hit);
    Found(tables, parents, b, Child<m>(steps, parents.word * 64 + b), m);
  }
}

// Keeps p and its move m as best if p is in the frontier and ranks higher.
// Whether a neighbour is in the frontier is a coin toss, so no branch.
inline void Consider(const CodeTables& tables, int p, int m, int& best, int& best_move) {
  const int candidate = Has(tables.frontier, p) ? p : -1;
  const bool higher = candidate > best;
  best = higher ? candidate : best;
  best_move = higher ? m : best_move;
}

// The frontier neighbour of highest rank among those by moves 4 to 6 of rank
// r, or -1; m gets its move.
inline int BestOfLastMoves(const CodeTables& tables, const ChildSteps& steps, int r, int& m) {
  int best = -1;
  Consider(tables, Child<4>(steps, r), 4, best, m);
  Consider(tables, Child<5>(steps, r), 5, best, m);
  Consider(tables, Child<6>(steps, r), 6, best, m);
  return best;
}

// A word with at least this many unreached ranks is pulled a run at a time
// for moves 1 to 3; fewer, one rank at a time. Measured: 4 makes level 13
// (about ten unreached ranks a word) a tenth faster than 16 or 24, and
// changes nothing at level 12 (half of every word) or 14 (a rank in two
// words).
constexpr int kDenseWord = 4;

// Moves 1 to 3 a run at a time, each rank's neighbours above first; the
// ranks these leave open try moves 4 to 6 one by one (a move 4 to 6
// neighbour, above or below, ranks above every neighbour below by moves 1 to
// 3), and last the neighbours below by moves 3, 2 and 1.
void DenseParents(const CodeTables& tables, const ChildSteps& steps, std::uint64_t open, Parents& parents) {
  const int w = parents.word;
  std::uint64_t above[4];
  const std::uint64_t in1 = NeighbourInFrontier<1>(tables, steps, w, above[1]);
  const std::uint64_t in2 = NeighbourInFrontier<2>(tables, steps, w, above[2]);
  const std::uint64_t in3 = NeighbourInFrontier<3>(tables, steps, w, above[3]);
  std::uint64_t left = open;
  const std::uint64_t up1 = in1 & above[1] & left;
  left &= ~up1;
  const std::uint64_t up2 = in2 & above[2] & left;
  left &= ~up2;
  const std::uint64_t up3 = in3 & above[3] & left;
  left &= ~up3;
  Take<1>(tables, steps, up1, parents);
  Take<2>(tables, steps, up2, parents);
  Take<3>(tables, steps, up3, parents);
  for (; left; left &= left - 1) {
    const int b = std::countr_zero(left);
    const int r = w * 64 + b;
    const std::uint64_t bit = std::uint64_t{1} << b;
    int m = 0;
    const int best = BestOfLastMoves(tables, steps, r, m);
    if (best >= 0)
      Found(tables, parents, b, best, m);
    else if (in3 & bit)
      Found(tables, parents, b, Child<3>(steps, r), 3);
    else if (in2 & bit)
      Found(tables, parents, b, Child<2>(steps, r), 2);
    else if (in1 & bit)
      Found(tables, parents, b, Child<1>(steps, r), 1);
  }
}

void SparseParents(const CodeTables& tables, const ChildSteps& steps, std::uint64_t open, Parents& parents) {
  for (; open; open &= open - 1) {
    const int b = std::countr_zero(open);
    const int r = parents.word * 64 + b;
    int m = 0;
    int best = BestOfLastMoves(tables, steps, r, m);
    Consider(tables, Child<3>(steps, r), 3, best, m);
    Consider(tables, Child<2>(steps, r), 2, best, m);
    Consider(tables, Child<1>(steps, r), 1, best, m);
    if (best >= 0) Found(tables, parents, b, best, m);
  }
}

// Fetches the frontier words that the move 1 and move 2 neighbours of word w
// fall in, the only ones far from w: the word's ranks share their move 1
// delta over runs of 120, so its two ends find both runs, and their move 2
// delta over runs of 24, so every sixteenth rank finds all of those.
inline void FetchFarNeighbours(const CodeTables& tables, const ChildSteps& steps, int w) {
  const int first = w * 64;
  __builtin_prefetch(&tables.frontier[Child<1>(steps, first) >> 6]);
  __builtin_prefetch(&tables.frontier[Child<1>(steps, first + 63) >> 6]);
  for (int b = 0; b < 64; b += 16) __builtin_prefetch(&tables.frontier[Child<2>(steps, first + b) >> 6]);
  __builtin_prefetch(&tables.frontier[Child<2>(steps, first + 63) >> 6]);
}

void FindParents(const CodeTables& tables, const ChildSteps& steps, int w, Parents& parents) {
  parents.word = w;
  parents.found = 0;
  const std::uint64_t open = ~tables.reached[w];
  if (std::popcount(open) >= kDenseWord)
    DenseParents(tables, steps, open, parents);
  else
    SparseParents(tables, steps, open, parents);
}

// Returns the number of codes written.
int WriteCodes(CodeTables& tables, const Parents& parents) {
  std::uint64_t* A = tables.PatternA;
  const int w = parents.word;
  for (std::uint64_t bits = parents.found; bits; bits &= bits - 1) {
    const int b = std::countr_zero(bits);
    A[w * 64 + b] = ChildCode(A[parents.rank[b]], parents.move[b]);
  }
  tables.reached[w] |= parents.found;
  tables.next[w] = parents.found;
  return std::popcount(parents.found);
}

}  // namespace

// Each rank is decided on its own, from the frontier alone, so chunks run on
// any thread. The codes of a word's parents are read while the parents of the
// next word are found, so that their scattered reads have time to arrive.
int Pull(CodeTables& tables, const ChildSteps& steps, int threads, const OnChunk& on_chunk) {
  std::atomic<int> count{0};
  ForEachChunk(threads, on_chunk, [&](int d) {
    int found = 0;
    Parents parents[2];
    const int begin = ChunkBegin(d) / 64;
    const int end = ChunkEnd(d) / 64;
    FindParents(tables, steps, begin, parents[0]);
    constexpr int kAhead = 8;
    for (int w = begin + 1; w < end; w++) {
      if (w + kAhead < end) FetchFarNeighbours(tables, steps, w + kAhead);
      FindParents(tables, steps, w, parents[(w - begin) & 1]);
      found += WriteCodes(tables, parents[(w - begin - 1) & 1]);
    }
    found += WriteCodes(tables, parents[(end - begin - 1) & 1]);
    count += found;
  });
  return count;
}

}  // namespace solver
