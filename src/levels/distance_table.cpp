#include "levels/distance_table.h"

#include <bit>
#include <cstring>

#include "levels/distances.h"
#include "levels/internal/scheduler.h"
#include "levels/internal/walk.h"
#include "levels/level.h"
#include "levels/mirror.h"
#include "levels/search.h"
#include "levels/solution.h"

namespace solver {

int DistanceTable::MovesOfPattern(const Pattern& P, char* moves) const { return Moves(Rank(shape(), P.data()), moves); }

namespace {

// A rank's distance, by the kind of table (walk.h says what each holds).
struct NibbleDistance {
  static constexpr bool kResidues = false;
  const std::uint8_t* cells = nullptr;
  static WalkRank ByteOf(WalkRank q) { return q >> 1; }
  int Of(WalkRank q) const { return DistanceAt(cells, static_cast<int>(q)); }
  static bool Reached(WalkRank /*q*/) { return true; }  // every classic pattern is
  bool At(WalkRank q, int d) const { return Of(q) == d; }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&cells[q >> 1]); }
};

struct ByteDistance {
  static constexpr bool kResidues = false;
  const std::uint8_t* cells = nullptr;
  static WalkRank ByteOf(WalkRank q) { return q; }
  int Of(WalkRank q) const { return cells[q] != 0 ? cells[q] : q == 0 ? 0 : -1; }
  bool Reached(WalkRank q) const { return cells[q] != 0 || q == 0; }
  // A neighbour of a reachable pattern is reachable, so 0 is solved.
  bool At(WalkRank q, int d) const { return cells[q] == d; }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&cells[q]); }
};

struct TwoBitDistance {
  static constexpr bool kResidues = true;
  const std::uint8_t* cells = nullptr;
  static WalkRank ByteOf(WalkRank q) { return q >> 2; }
  int Cell(WalkRank q) const { return (cells[q >> 2] >> (2 * (q & 3))) & 3; }
  bool Reached(WalkRank q) const { return Cell(q) != 0; }
  bool At(WalkRank q, int d) const { return Cell(q) == ResidueMark(d); }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&cells[q >> 2]); }
};

struct CodeDistance {
  static constexpr bool kResidues = false;
  const std::uint64_t* codes;
  int Of(WalkRank q) const { return codes[q] == 0 ? -1 : Distance(codes[q]); }
  bool Reached(WalkRank q) const { return codes[q] != 0; }
  bool At(WalkRank q, int d) const { return Of(q) == d; }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&codes[q]); }
};

// Two-bit cells of mirror classes (levels/mirror.h), asked of by the
// shape's own ranks: a rank's cell is its class's.
struct MirrorDistance {
  static constexpr bool kResidues = true;
  TwoBitDistance cells;
  const MirrorSteps* classes = nullptr;
  WalkRank ClassOf(WalkRank q) const {
    const Shape shape = classes->shape();
    Pattern P{};
    solver::Unrank(shape, q, P.data());
    std::uint8_t x[kMostIndexedPieces] = {};
    for (int i = 1; i < shape.pieces; i++) x[i - 1] = static_cast<std::uint8_t>(P[static_cast<std::size_t>(i)] - 2);
    return classes->Rank(x);
  }
  WalkRank ByteOf(WalkRank q) const { return TwoBitDistance::ByteOf(ClassOf(q)); }
  bool Reached(WalkRank q) const { return cells.Reached(ClassOf(q)); }
  bool At(WalkRank q, int d) const { return cells.At(ClassOf(q), d); }
  void Prefetch(WalkRank q) const { cells.Prefetch(ClassOf(q)); }
};

// Cells of any of those kinds read from a table file a chunk at a time:
// each read makes sure its chunk is there first. (A prefetch of a chunk not
// yet read asks for a page of zeros, and reads nothing.)
template <class Cells>
struct OnDemand : Cells {
  const ChunkedCells* chunks;
  OnDemand(Cells of, const ChunkedCells* chunks_of) : Cells(of), chunks(chunks_of) {}
  int Of(WalkRank q) const {
    chunks->Need(Cells::ByteOf(q));
    return Cells::Of(q);
  }
  bool Reached(WalkRank q) const {
    chunks->Need(Cells::ByteOf(q));
    return Cells::Reached(q);
  }
  bool At(WalkRank q, int d) const {
    chunks->Need(Cells::ByteOf(q));
    return Cells::At(q, d);
  }
};

// The distances a search over patterns found: a rank's is looked up among
// the ranks reached.
struct FoundDistance {
  static constexpr bool kResidues = false;
  const std::int64_t* ranks;
  const std::uint8_t* distances;
  std::int64_t count;
  // The place of the first rank reached at or after q.
  std::int64_t PlaceOf(WalkRank q) const { return std::lower_bound(ranks, ranks + count, q) - ranks; }
  int Of(WalkRank q) const {
    const std::int64_t at = PlaceOf(q);
    return at < count && ranks[at] == q ? distances[at] : -1;
  }
  bool Reached(WalkRank q) const { return Of(q) >= 0; }
  bool At(WalkRank q, int d) const { return Of(q) == d; }
  static void Prefetch(WalkRank /*q*/) {}
};

template <class Distance, class Neighbours>
class WalkedTable : public DistanceTable {
 public:
  WalkedTable(Shape shape, Distance distance, Neighbours neighbours)
      : shape_(shape), ranks_(RanksOf(shape)), walk_{distance, neighbours} {}

  Shape shape() const override { return shape_; }
  int DistanceOf(std::int64_t r) const override { return walk_.DistanceOf(r); }
  bool Reached(std::int64_t r) const override { return walk_.distance.Reached(r); }
  bool IsAt(std::int64_t r, int d) const override { return walk_.IsAt(r, d); }
  int Moves(std::int64_t r, char* moves) const override { return walk_.Moves(r, moves); }

  void MovesMany(const std::int64_t* rank, int count, MoveString* moves, int* length) const override {
    constexpr int kBatch = 256;
    for (int start = 0; start < count; start += kBatch) {
      const int n = std::min(kBatch, count - start);
      for (int i = 0; i < n; i++) walk_.distance.Prefetch(rank[start + i]);
      walk_.MovesMany(rank + start, n, moves + start, length + start);
    }
  }

  void EachShortest(std::int64_t r, const EachString& each) const override {
    char path[kMostLevels];
    walk_.Shortest(r, walk_.DistanceOf(r), path, 0, each);
  }

  PathCount CountShortest(std::int64_t r, const CountBudget& budget) const override {
    return walk_.Count(r, walk_.DistanceOf(r), budget);
  }
  void Prefetch(std::int64_t r) const override { walk_.distance.Prefetch(r); }

  std::int64_t RanksAt(int d, std::int64_t begin, std::int64_t end, std::int64_t size,
                       std::uint32_t* ranks) const override {
    // Without a branch, as a level holds up to a third of all ranks: every
    // rank goes into the next place, which only one of the level keeps.
    // None goes past size, where another part's ranks may begin.
    std::int64_t found = 0;
    for (std::int64_t r = begin; r < std::min(end, ranks_) && found < size; r++) {
      ranks[found] = static_cast<std::uint32_t>(r);
      found += walk_.IsAt(r, d);
    }
    return found;
  }

  void CountLevels(std::int64_t begin, std::int64_t end, std::int64_t* in_level) const override {
    for (std::int64_t r = begin; r < end; r++) {
      const int d = walk_.DistanceOf(r);
      if (d >= 0) in_level[d]++;
    }
  }

  std::int64_t NthAt(int d, std::int64_t begin, std::int64_t i) const override {
    // Within the ranks, whatever counts it was asked from: those of a table
    // file read on demand are checked by their checksum alone.
    for (std::int64_t r = begin; r < ranks_; r++) {
      if (!walk_.IsAt(r, d)) continue;
      if (i == 0) return r;
      i--;
    }
    return begin;
  }

 protected:
  const Distance& distance() const { return walk_.distance; }

 private:
  Shape shape_;
  std::int64_t ranks_;
  Walk<Distance, Neighbours> walk_;
};

// A shape's neighbours by making the moves: a search's shapes have too few
// patterns reached to pay for child steps over every rank.
struct PatternNeighbours {
  Shape shape;
  int moves() const { return shape.moves(); }
  void Of(WalkRank r, WalkRank* neighbour) const {
    Pattern P{};
    Unrank(shape, r, P.data());
    for (int m = 1; m <= shape.moves(); m++) {
      Reverse(shape, P.data(), m);
      neighbour[m - 1] = Rank(shape, P.data());
      Reverse(shape, P.data(), m);
    }
  }
};

struct FoundHolder {
  FoundPatterns found;
};

// A search's table: what walks over every rank do, a walk over the ranks
// reached does.
class FoundTable : private FoundHolder, public WalkedTable<FoundDistance, PatternNeighbours> {
 public:
  FoundTable(Shape shape, FoundPatterns patterns)
      : FoundHolder{std::move(patterns)},
        WalkedTable(
            shape,
            FoundDistance{found.ranks.data(), found.distances.data(), static_cast<std::int64_t>(found.ranks.size())},
            PatternNeighbours{shape}) {}

  const std::int64_t* ListedRanks(std::int64_t& count) const override {
    count = distance().count;
    return found.ranks.data();
  }

  std::int64_t RanksAt(int d, std::int64_t begin, std::int64_t end, std::int64_t size,
                       std::uint32_t* ranks) const override {
    const FoundDistance& at = distance();
    std::int64_t taken = 0;
    for (std::int64_t i = at.PlaceOf(begin); i < at.count && at.ranks[i] < end && taken < size; i++)
      if (at.distances[i] == d) ranks[taken++] = static_cast<std::uint32_t>(at.ranks[i]);
    return taken;
  }

  void CountLevels(std::int64_t begin, std::int64_t end, std::int64_t* in_level) const override {
    const FoundDistance& at = distance();
    for (std::int64_t i = at.PlaceOf(begin); i < at.count && at.ranks[i] < end; i++) in_level[at.distances[i]]++;
  }

  std::int64_t NthAt(int d, std::int64_t begin, std::int64_t i) const override {
    const FoundDistance& at = distance();
    for (std::int64_t k = at.PlaceOf(begin);; k++) {
      if (at.distances[k] != d) continue;
      if (i == 0) return at.ranks[k];
      i--;
    }
  }
};

// The classic distances: a pattern or two is answered without the child
// steps, which take milliseconds to make.
template <class Distance>
class ClassicDistances : public WalkedTable<Distance, ClassicNeighbours> {
 public:
  explicit ClassicDistances(Distance cells) : WalkedTable<Distance, ClassicNeighbours>(kClassic, cells, {}) {}
  int MovesOfPattern(const Pattern& P, char* moves) const override {
    const Distance& at = this->distance();
    return MovesOfPatternBy(P, moves, [&at](int r) { return at.Of(r); });
  }
};

struct StepsHolder {
  LazySteps steps;
};

// Any other shape's distances, walked by its child steps, made by the
// first walk that needs them; a pattern or two is walked by making the
// moves.
template <class Distance>
class ShapeDistances : private StepsHolder, public WalkedTable<Distance, ShapeNeighbours> {
 public:
  ShapeDistances(Shape shape, Distance cells)
      : StepsHolder{LazySteps(shape)},
        WalkedTable<Distance, ShapeNeighbours>(shape, cells, ShapeNeighbours{&steps, shape.moves()}),
        by_moves_{cells, PatternNeighbours{shape}} {}
  int MovesOfPattern(const Pattern& P, char* moves) const override {
    return by_moves_.Moves(Rank(this->shape(), P.data()), moves);
  }

 private:
  Walk<Distance, PatternNeighbours> by_moves_;
};

struct MirrorHolder {
  MirrorSteps classes;
};

// The distances of a table of mirror classes, walked as the shape's own.
template <class Distance>
class MirrorDistances : private MirrorHolder, public ShapeDistances<Distance> {
 public:
  template <class Make>
  MirrorDistances(Shape shape, const Make& make)
      : MirrorHolder{MirrorSteps(shape)}, ShapeDistances<Distance>(shape, make(&classes)) {}
};

// The move codes spell out their moves; the walks serve the rest.
class CodeTable : public WalkedTable<CodeDistance, ClassicNeighbours> {
 public:
  explicit CodeTable(const Tables& tables)
      : WalkedTable(kClassic, CodeDistance{tables.PatternA}, ClassicNeighbours{}) {}
  int Moves(std::int64_t r, char* moves) const override { return MoveDigits(distance().codes[r], moves); }
  void MovesMany(const std::int64_t* rank, int count, MoveString* moves, int* length) const override {
    for (int i = 0; i < count; i++) length[i] = Moves(rank[i], moves[i]);
  }
  int MovesOfPattern(const Pattern& P, char* moves) const override { return Moves(Num(P.data()), moves); }
};

}  // namespace

std::unique_ptr<DistanceTable> FoundTableOf(Shape shape, FoundPatterns found) {
  return std::make_unique<FoundTable>(shape, std::move(found));
}

std::unique_ptr<DistanceTable> CodeTableOf(const Tables& tables) { return std::make_unique<CodeTable>(tables); }

std::unique_ptr<DistanceTable> DistancesOf(Shape shape, int bits, const std::uint8_t* cells) {
  if (bits == 4) return std::make_unique<ClassicDistances<NibbleDistance>>(NibbleDistance{cells});
  if (bits == 2) return std::make_unique<ShapeDistances<TwoBitDistance>>(shape, TwoBitDistance{cells});
  return std::make_unique<ShapeDistances<ByteDistance>>(shape, ByteDistance{cells});
}

std::unique_ptr<DistanceTable> DistancesOnDemand(Shape shape, int bits, const std::uint8_t* cells,
                                                 const ChunkedCells* chunks) {
  if (bits == 4)
    return std::make_unique<ClassicDistances<OnDemand<NibbleDistance>>>(
        OnDemand<NibbleDistance>{NibbleDistance{cells}, chunks});
  if (bits == 2)
    return std::make_unique<ShapeDistances<OnDemand<TwoBitDistance>>>(
        shape, OnDemand<TwoBitDistance>{TwoBitDistance{cells}, chunks});
  return std::make_unique<ShapeDistances<OnDemand<ByteDistance>>>(shape,
                                                                  OnDemand<ByteDistance>{ByteDistance{cells}, chunks});
}

std::unique_ptr<DistanceTable> MirrorDistancesOf(Shape shape, const std::uint8_t* cells, const ChunkedCells* chunks) {
  if (!chunks)
    return std::make_unique<MirrorDistances<MirrorDistance>>(shape, [&](const MirrorSteps* classes) {
      return MirrorDistance{TwoBitDistance{cells}, classes};
    });
  return std::make_unique<MirrorDistances<OnDemand<MirrorDistance>>>(shape, [&](const MirrorSteps* classes) {
    return OnDemand<MirrorDistance>{MirrorDistance{TwoBitDistance{cells}, classes}, chunks};
  });
}

}  // namespace solver
