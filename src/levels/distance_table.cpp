#include "levels/distance_table.h"

#include <bit>
#include <cstring>

#include "levels/distances.h"
#include "levels/internal/scheduler.h"
#include "levels/internal/walk.h"
#include "levels/level.h"
#include "levels/solution.h"

namespace solver {

int DistanceTable::MovesOfPattern(const Pattern& P, char* moves) const {
  return Moves(shape() == kClassic ? Num(P.data()) : Rank(shape(), P.data()), moves);
}

namespace {

// spread[b]: the byte b of a bitmap as the eight bytes of cells its ranks
// take, each set bit a byte 1; times n, a byte n.
struct ByteSpread {
  std::uint64_t spread[256];
  constexpr ByteSpread() : spread{} {
    for (int b = 0; b < 256; b++)
      for (int k = 0; k < 8; k++)
        if (b >> k & 1) spread[b] |= std::uint64_t{1} << (8 * k);
  }
};
constexpr ByteSpread kByteSpread;

}  // namespace

namespace {
void MarkWords(const std::uint64_t* level, int low, int high, std::int64_t ranks, std::uint64_t times,
               std::uint8_t* cells);
}  // namespace

void MarkCells(Shape shape, const std::uint64_t* level, int n, std::uint8_t* cells) {
  if (shape == kClassic) {
    MarkLevel(level, n, cells);
    return;
  }
  // Every rank is marked once, over cells still 0, so OR writes it: eight
  // at a time, the threads each a part of the words (and so of the cells).
  // The bits past the last rank are never in a level.
  const int words = WordsOf(shape);
  const std::int64_t ranks = RanksOf(shape);
  const auto times = static_cast<std::uint64_t>(n);
  const int threads = words >= (1 << 16) ? LevelThreads() : 1;
  OnThreads(threads, [&](int part) {
    const auto low = static_cast<int>(static_cast<long long>(words) * part / threads);
    const auto high = static_cast<int>(static_cast<long long>(words) * (part + 1) / threads);
    MarkWords(level, low, high, ranks, times, cells);
  });
}

namespace {

void MarkWords(const std::uint64_t* level, int low, int high, std::int64_t ranks, std::uint64_t times,
               std::uint8_t* cells) {
  const auto n = static_cast<std::uint8_t>(times);
  for (int w = low; w < high; w++) {
    const std::uint64_t bits = level[w];
    if (!bits) continue;
    for (int k = 0; k < 8; k++) {
      const auto eight_bits = static_cast<unsigned>(bits >> (8 * k)) & 0xff;
      if (!eight_bits) continue;
      const std::int64_t first = (std::int64_t{w} * 64) + (std::int64_t{k} * 8);
      std::uint8_t* eight = cells + first;
      if (first + 8 > ranks) {  // the last few ranks of a shape of fewer than 8
        for (int i = 0; first + i < ranks; i++)
          if (eight_bits >> i & 1) eight[i] = n;
        continue;
      }
      std::uint64_t old = 0;
      std::memcpy(&old, eight, sizeof old);
      old |= kByteSpread.spread[eight_bits] * times;
      std::memcpy(eight, &old, sizeof old);
    }
  }
}

}  // namespace

namespace {

// A rank's distance, by the kind of table.
struct NibbleDistance {
  const std::uint8_t* cells;
  int operator()(WalkRank q) const { return DistanceAt(cells, static_cast<int>(q)); }
  int Of(WalkRank q) const { return (*this)(q); }  // every classic pattern is reached
  void Prefetch(WalkRank q) const { __builtin_prefetch(&cells[q >> 1]); }
};

struct ByteDistance {
  const std::uint8_t* cells;
  int operator()(WalkRank q) const { return cells[q]; }
  int Of(WalkRank q) const { return cells[q] != 0 ? cells[q] : q == 0 ? 0 : -1; }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&cells[q]); }
};

struct CodeDistance {
  const std::uint64_t* codes;
  int operator()(WalkRank q) const { return codes[q] == 0 ? -1 : Distance(codes[q]); }
  int Of(WalkRank q) const { return (*this)(q); }
  void Prefetch(WalkRank q) const { __builtin_prefetch(&codes[q]); }
};

template <class Distance, class Neighbours>
class WalkedTable : public DistanceTable {
 public:
  WalkedTable(Shape shape, Distance distance, Neighbours neighbours)
      : shape_(shape), ranks_(RanksOf(shape)), walk_{distance, neighbours} {}

  Shape shape() const override { return shape_; }
  int DistanceOf(std::int64_t r) const override { return walk_.distance.Of(r); }
  int Moves(std::int64_t r, char* moves) const override { return walk_.Moves(r, walk_.distance.Of(r), moves); }

  void MovesMany(const std::int64_t* rank, int count, MoveString* moves, int* length) const override {
    constexpr int kBatch = 256;
    int distance_of[kBatch];
    for (int start = 0; start < count; start += kBatch) {
      const int n = std::min(kBatch, count - start);
      for (int i = 0; i < n; i++) walk_.distance.Prefetch(rank[start + i]);
      for (int i = 0; i < n; i++) distance_of[i] = walk_.distance.Of(rank[start + i]);
      walk_.MovesMany(rank + start, distance_of, n, moves + start, length + start);
    }
  }

  void EachShortest(std::int64_t r, const EachString& each) const override {
    char path[kMostLevels];
    walk_.Shortest(r, walk_.distance.Of(r), path, 0, each);
  }

  PathCount CountShortest(std::int64_t r) const override { return walk_.Count(r, walk_.distance.Of(r)); }
  void Prefetch(std::int64_t r) const override { walk_.distance.Prefetch(r); }

  std::int64_t RanksAt(int d, std::int64_t size, std::uint32_t* ranks) const override {
    // Without a branch, as a level holds up to a third of all ranks: every
    // rank goes into the next place, which only one of the level keeps.
    std::int64_t found = 0;
    for (std::int64_t r = 0; r < ranks_ && found <= size; r++) {
      ranks[found] = static_cast<std::uint32_t>(r);
      found += walk_.distance.Of(r) == d;
    }
    return found;
  }

  void CountLevels(std::int64_t begin, std::int64_t end, std::int64_t* in_level) const override {
    for (std::int64_t r = begin; r < end; r++) {
      const int d = walk_.distance.Of(r);
      if (d >= 0) in_level[d]++;
    }
  }

  std::int64_t NthAt(int d, std::int64_t begin, std::int64_t i) const override {
    for (std::int64_t r = begin;; r++) {
      if (walk_.distance.Of(r) != d) continue;
      if (i == 0) return r;
      i--;
    }
  }

 protected:
  const Distance& distance() const { return walk_.distance; }

 private:
  Shape shape_;
  std::int64_t ranks_;
  Walk<Distance, Neighbours> walk_;
};

// The classic distances: a pattern or two is answered without the child
// steps, which take milliseconds to make.
class ClassicDistances : public WalkedTable<NibbleDistance, ClassicNeighbours> {
 public:
  explicit ClassicDistances(const std::uint8_t* cells)
      : WalkedTable(kClassic, NibbleDistance{cells}, ClassicNeighbours{Steps()}) {}
  int MovesOfPattern(const Pattern& P, char* moves) const override {
    return solver::MovesOfPattern(distance().cells, P, moves);
  }
};

// The move codes spell out their moves; the walks serve the rest.
class CodeTable : public WalkedTable<CodeDistance, ClassicNeighbours> {
 public:
  explicit CodeTable(const Tables& tables)
      : WalkedTable(kClassic, CodeDistance{tables.PatternA}, ClassicNeighbours{Steps()}) {}
  int Moves(std::int64_t r, char* moves) const override { return MoveDigits(distance().codes[r], moves); }
  void MovesMany(const std::int64_t* rank, int count, MoveString* moves, int* length) const override {
    for (int i = 0; i < count; i++) length[i] = Moves(rank[i], moves[i]);
  }
  int MovesOfPattern(const Pattern& P, char* moves) const override { return Moves(Num(P.data()), moves); }
};

}  // namespace

std::unique_ptr<DistanceTable> CodeTableOf(const Tables& tables) { return std::make_unique<CodeTable>(tables); }

std::unique_ptr<DistanceTable> DistancesOf(Shape shape, const std::uint8_t* cells) {
  if (shape == kClassic) return std::make_unique<ClassicDistances>(cells);
  using Table = WalkedTable<ByteDistance, ShapeNeighbours>;
  return std::make_unique<Table>(shape, ByteDistance{cells}, ShapeNeighbours{StepsOf(shape), shape.moves()});
}

}  // namespace solver
