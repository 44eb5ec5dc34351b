#include "classic/code_table.h"

#include <algorithm>

#include "classic/child.h"
#include "classic/solution.h"
#include "levels/internal/walk.h"
#include "levels/internal/walked_table.h"

namespace solver {

namespace {

// The moves of pattern P, stepping to its neighbours by making the moves
// rather than by the child-step tables, which take milliseconds to make:
// for a few answers. distance_of(r) is rank r's distance.
template <class DistanceOfRank>
int MovesOfPatternBy(Pattern P, char* moves, const DistanceOfRank& distance_of) {
  int r = Num(P.data());
  const int d = distance_of(r);
  for (int left = d, i = 0; left > 0; left--, i++) {
    Pattern neighbour[kMoves];
    int rank[kMoves];
    for (int m = 1; m <= kMoves; m++) {
      neighbour[m - 1] = P;
      move(neighbour[m - 1].data(), m);
      rank[m - 1] = Num(neighbour[m - 1].data());
    }
    const int best = ParentMove(r, rank, kMoves, [&](int q) { return distance_of(q) == left - 1; });
    if (best == 0) return i;
    moves[i] = static_cast<char>('0' + best);
    P = neighbour[best - 1];
    r = rank[best - 1];
  }
  return d;
}

// The neighbours by the compiled-in child steps, made on the first walk
// that steps by them: an answer or two, which reads the moves off the
// distances by making each move, never needs them.
struct ClassicNeighbours {
  static constexpr int moves() { return kMoves; }
  static void Of(WalkRank r, WalkRank* neighbour) {
    int child[kMoves];
    Children(Steps(), static_cast<int>(r), child);
    std::copy(child, child + kMoves, neighbour);
  }
};

// The distances in four-bit cells; a pattern or two is answered without
// the child steps.
template <class Distance>
class ClassicDistances : public WalkedTable<Distance, ClassicNeighbours> {
 public:
  explicit ClassicDistances(Distance cells) : WalkedTable<Distance, ClassicNeighbours>(kClassic, cells, {}) {}
  int MovesOfPattern(const Pattern& P, char* moves) const override {
    const Distance& at = this->distance();
    return MovesOfPatternBy(P, moves, [&at](int r) { return at.Of(r); });
  }
};

struct CodeDistance {
  static constexpr bool kResidues = false;
  const std::uint64_t* codes;
  int Of(WalkRank q) const { return codes[q] == 0 ? -1 : Distance(codes[q]); }
  bool Reached(WalkRank q) const { return codes[q] != 0; }
  bool At(WalkRank q, int d) const { return Of(q) == d; }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&codes[q]); }
};

// The move codes spell out their moves; the walks serve the rest.
class CodeTable : public WalkedTable<CodeDistance, ClassicNeighbours> {
 public:
  explicit CodeTable(const CodeTables& tables)
      : WalkedTable(kClassic, CodeDistance{tables.PatternA}, ClassicNeighbours{}) {}
  int Moves(std::int64_t r, char* moves) const override { return MoveDigits(distance().codes[r], moves); }
  void MovesMany(const std::int64_t* rank, int count, MoveString* moves, int* length) const override {
    for (int i = 0; i < count; i++) length[i] = Moves(rank[i], moves[i]);
  }
  int MovesOfPattern(const Pattern& P, char* moves) const override { return Moves(Num(P.data()), moves); }
};

}  // namespace

std::unique_ptr<DistanceTable> CodeTableOf(const CodeTables& tables) { return std::make_unique<CodeTable>(tables); }

std::unique_ptr<DistanceTable> CellTableOf(Shape shape, int bits, const std::uint8_t* cells,
                                           const ChunkedCells* chunks) {
  if (shape != kClassic || bits != 4)
    return chunks ? DistancesOnDemand(shape, bits, cells, chunks) : DistancesOf(shape, bits, cells);
  if (!chunks) return std::make_unique<ClassicDistances<NibbleDistance>>(NibbleDistance{cells});
  return std::make_unique<ClassicDistances<OnDemand<NibbleDistance>>>(
      OnDemand<NibbleDistance>{NibbleDistance{cells}, chunks});
}

}  // namespace solver
