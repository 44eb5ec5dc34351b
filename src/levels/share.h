#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "levels/level.h"
#include "levels/plan.h"
#include "levels/tables.h"
#include "pattern/shape.h"

// The level build over one share of a shape's index, for a build that
// several processes make together, each holding the tables of its own share
// alone. Moves 3 and up never take a rank out of its run of OwnedRanks
// (shape.h), so shares of whole runs trade only the children of moves 1 and
// 2: a push hands each share the children that fall in it, a pull asks the
// shares that hold its unreached patterns' neighbours which of those are in
// the frontier. Both go in rounds of a few million ranks, every share
// trading once a round, so what a round holds in flight is bounded.

namespace solver {

// The ranks low to high - 1.
struct Share {
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::int64_t ranks() const { return high - low; }
};

inline bool Holds(Share share, std::int64_t r) { return r >= share.low && r < share.high; }

// Shares are made of whole units: whole runs of OwnedRanks, and whole
// words of 64 ranks, so that no two shares hold bits or cells of one word.
std::int64_t ShareUnit(Shape shape);

// Share `part` of `parts`: as many units each as can be, in rank order.
// Where there are fewer units than parts, the last parts hold nothing.
Share ShareOf(Shape shape, int part, int parts);

// Which part's share holds each rank: the shares' ends, searched.
class Partition {
 public:
  Partition(Shape shape, int parts);
  int PartOf(std::int64_t r) const {
    // The first part whose share ends after r: an empty share ends where
    // the one before it does.
    return static_cast<int>(std::upper_bound(high_.begin(), high_.end(), r) - high_.begin());
  }

 private:
  std::vector<std::int64_t> high_;
};

// What a share's build asks of the others. Every share calls each of these
// together, in the same order.
class Exchange {
 public:
  Exchange() = default;
  virtual ~Exchange() = default;
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  Exchange(Exchange&&) = delete;
  Exchange& operator=(Exchange&&) = delete;

  virtual int parts() const = 0;
  virtual int part() const = 0;
  // Hands part p the ranks out[p] (emptying out) and puts into in[p] the
  // ranks that part p handed this one.
  virtual void Trade(std::vector<std::vector<std::int64_t>>& out, std::vector<std::vector<std::int64_t>>& in) = 0;
  // Trade of each part p's lists[i][p] for every i, one after another
  // (emptying them all): the lists that threads kept, handed over without
  // their copy into one.
  virtual void TradeLists(std::vector<std::vector<std::vector<std::int64_t>>>& lists,
                          std::vector<std::vector<std::int64_t>>& in);
  // The sum of every part's `mine`.
  virtual std::int64_t Sum(std::int64_t mine) = 0;
  // The most of every part's `mine`.
  virtual std::int64_t Most(std::int64_t mine) = 0;
  // values[i] summed over every part, in place; the same size everywhere.
  virtual void SumEach(std::vector<std::uint32_t>& values) = 0;
  // Whether Trade may be called on another thread while this one goes on
  // with no call of its own until it is done.
  virtual bool TradesAside() const { return false; }
};

// The exchange of a build of one part, over the whole index: there is no
// one to trade with.
class OnePart final : public Exchange {
 public:
  int parts() const override { return 1; }
  int part() const override { return 0; }
  void Trade(std::vector<std::vector<std::int64_t>>& out, std::vector<std::vector<std::int64_t>>& in) override {
    in.swap(out);
    out.assign(in.size(), {});
  }
  std::int64_t Sum(std::int64_t mine) override { return mine; }
  std::int64_t Most(std::int64_t mine) override { return mine; }
  void SumEach(std::vector<std::uint32_t>& /*values*/) override {}
};

// A share's tables: the bitmaps (reached, frontier, next), or the two-bit
// cells alone, each laid out over the whole index as in a build of one
// process, but reserved without being taken: only the share's pages are
// ever written, so they alone take memory. Reads of another share's ranks
// find 0 there: not in the frontier, which the trades make up for.
// The patterns a round trades for, at most: a push's frontier patterns,
// whose children in flight are at most two each, or a pull's unreached
// ones, whose questions are at most two each. Where two rounds' trades are
// held at once, each round takes half as many, and a block's slack.
constexpr std::int64_t kRoundRanks = std::int64_t{4} * kRanksPerDot;

struct ShareTables {
  Shape shape{};
  // What each level runs, as the build's plan says (levels/plan.h): the
  // tables below are those the kernels take.
  LevelKernels kernels = LevelKernels::kNone;
  // An index of placements of some of the shape's pieces (placements.h) in
  // place of the shape's own, for a search's database: built on the cells
  // alone, in one part.
  const PlacementSteps* placements = nullptr;
  // Or an index of mirror classes (mirror.h), built on the cells alone, in
  // one part; the level sizes are counted in patterns all the same.
  const MirrorSteps* mirror = nullptr;
  Share share;
  Tables bitmaps{};                        // all null on the cells alone
  std::uint8_t* cells = nullptr;           // the two-bit cells, for a build on them alone
  std::vector<std::int64_t> level_here;    // the size of each level built, in the share
  std::int64_t round_ranks = kRoundRanks;  // of a trade's round; fewer in tests, for many rounds
  // A build of one part on the bitmaps lists the ranks of its first levels,
  // those of few patterns, and pushes each from the list of the one before
  // it: a pass over the bitmaps costs more than such a level (twelve by
  // sixes' first levels took 3 ms each so, the compact build 90 ms in all).
  // `listed` while the newest level is listed; the level before it is
  // listed too from level 1 on.
  bool listed = false;
  std::vector<std::int64_t> newest;
  std::vector<std::int64_t> before;
};

// The most patterns a listed level may have: the level after it is made
// from the list alone, on one thread, in less time than a pass over the
// bitmaps takes on every core. At most 65536, so that the list of the
// level after, its moves' children at most, stays within a few MB, and its
// thread within milliseconds, whatever the shape.
constexpr std::int64_t MostListed(Shape shape) {
  return std::min<std::int64_t>(RanksOf(shape) / 16384, std::int64_t{1} << 16);
}

// Bytes of address space, all 0, pages taken only as they are written;
// nullptr if the space cannot be had. Given back by Unreserve.
void* Reserve(std::size_t bytes);
void Unreserve(void* block, std::size_t bytes);
// Writes a byte of every page of bytes `from` to `to` of block, as it is,
// on every core: each page is had once, here, where the first levels, of a
// few patterns, would take them one fault at a time on one thread.
void TakePages(std::uint8_t* block, std::size_t from, std::size_t to, int threads);

// Reserves the bitmaps of the shape for share's build on them; false if
// they cannot be had (then nothing is held). Released by ReleaseShare. A
// share of the whole index takes them as a build of one process does
// (ObtainBitmaps), with room left beside them under a limit.
bool ReserveBitmaps(ShareTables& tables);
void ReleaseShare(ShareTables& tables);

// Marks the solved pattern, rank 0, reached with no moves, where the share
// holds it; the bitmaps' bits past the last rank count as reached.
void SeedShare(ShareTables& tables);
// The pages of the share's bitmaps (TakePages), where it has them.
void TakeSharePages(const ShareTables& tables, int threads);

// The level loop of every build, of a shape's index or of placements: from
// the seeded solved rank, one level after another in the share until one
// reaches nothing, into level_size[n] the size of level n over every share
// (kMostLevels + 1 of them); after_level(n) is called once level n is
// built, level 0 (the seed) too, and on_chunk as each level's scan goes on.
// Returns the deepest level. Throws what the levels throw.
int LevelLoop(ShareTables& tables, Exchange& exchange, std::int64_t* level_size, const AfterLevel& after_level,
              const OnChunk& on_chunk, int threads);

// Builds level n in the share with the tables' kernels and returns its
// size over every share. The frontier and the unreached patterns are
// counted over every share too, so that every share takes the same way
// (listed, pushed or pulled). Afterwards the bitmaps' frontier is
// the new level, as after Level. on_chunk is called once for every million
// ranks of the share scanned.
std::int64_t ShareLevel(int n, ShareTables& tables, std::int64_t frontier, std::int64_t unreached, Exchange& exchange,
                        const OnChunk& on_chunk, int threads);

}  // namespace solver
