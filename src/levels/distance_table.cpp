#include "levels/distance_table.h"

#include <bit>
#include <cstring>

#include "levels/internal/scheduler.h"
#include "levels/internal/walk.h"
#include "levels/internal/walked_table.h"
#include "levels/level.h"
#include "levels/mirror.h"
#include "levels/search.h"

namespace solver {

int DistanceTable::MovesOfPattern(const Pattern& P, char* moves) const { return Moves(Rank(shape(), P.data()), moves); }

namespace {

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

}  // namespace

std::unique_ptr<DistanceTable> FoundTableOf(Shape shape, FoundPatterns found) {
  return std::make_unique<FoundTable>(shape, std::move(found));
}

std::unique_ptr<DistanceTable> DistancesOf(Shape shape, int bits, const std::uint8_t* cells) {
  if (bits == 4) return std::make_unique<ShapeDistances<NibbleDistance>>(shape, NibbleDistance{cells});
  if (bits == 2) return std::make_unique<ShapeDistances<TwoBitDistance>>(shape, TwoBitDistance{cells});
  return std::make_unique<ShapeDistances<ByteDistance>>(shape, ByteDistance{cells});
}

std::unique_ptr<DistanceTable> DistancesOnDemand(Shape shape, int bits, const std::uint8_t* cells,
                                                 const ChunkedCells* chunks) {
  if (bits == 4)
    return std::make_unique<ShapeDistances<OnDemand<NibbleDistance>>>(
        shape, OnDemand<NibbleDistance>{NibbleDistance{cells}, chunks});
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
